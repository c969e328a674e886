#pragma once
// FileBuffer: walks the ordinary files of one directory matching an OS/2 wildcard pattern
// ("*" and "?", "*.*" matches every name, case ignored), one match at a time. Hidden files (a leading
// '.'), directories and anything that is not a regular file are left out.
#include <cstdint>
#include <memory>
#include <string>

struct FileDate {
    int day;
    int month;
    int year;
};

class FileBuffer {
public:
    FileBuffer();
    ~FileBuffer();
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    bool findFirst(const std::string& searchPath);   // true when nothing was found (also a missing directory)
    bool findNext();                           // true when there is no further match

    // 0 when the last findFirst or findNext ended normally, on a match or at the end of the directory;
    // otherwise the host's error number (a missing or unreadable directory, a failed read). The boolean
    // results do not tell these apart, so a caller that must not take a failed scan for an empty
    // directory asks here.
    int lastError() const;

    // Each throws FileBufferError while no match is current.
    const char* name() const;
    std::uint32_t size() const;                // bytes; 0xFFFFFFFF for a file of 4 GiB or more
    FileDate date() const;                     // last-write date, local time

private:
    struct Search;
    std::unique_ptr<Search> search_;
    bool entryValid_ = false;
};
