#pragma once
// DirectoryListing: the files found in one directory by one scan, with a current entry; automatic
// cleaning compares it with a file list and consumes the entries it matches.
#include <cstdint>
#include <list>
#include <string>

struct ListedFile {
    std::string name;         // as the file system reports it
    std::uint64_t size = 0;   // bytes
    std::string date;         // last-write date as MM/DD/YY, the form a file list's DATE reads as
    std::string storedDate;   // the same date as CCYYMMDD with its real century, the form DATE stores
};

class DirectoryListing {
public:
    // Scans directoryPath + "*.*": ordinary files only (no directories, no hidden files). Throws
    // FileBufferError when the directory cannot be read (missing, unmapped drive, read error).
    void build(const std::string& directoryPath);
    void clear() { files_.clear(); current_ = files_.end(); }

    // Makes the first file whose name (with "." appended when it has no dot) equals `name` ignoring
    // case the current entry; false when there is none.
    bool find(const std::string& name);
    const ListedFile& current() const { return *current_; }   // REQUIRES: the last find() succeeded
    void removeCurrent();

    const std::list<ListedFile>& files() const { return files_; }

private:
    std::list<ListedFile> files_;
    std::list<ListedFile>::iterator current_ = files_.end();
};

// True when something other than a regular file sits at the path (OS/2 form): a symlink, whatever it
// points at, a directory, a FIFO, a device. The scan leaves such entries out; cleaning reports them and
// placement refuses them, and both leave them where they are.
bool isNotRegularFile(const std::string& path);

// "MM/DD/YY" and "CCYYMMDD" for a calendar date.
std::string dateText(int year, int month, int day);
std::string storedDateText(int year, int month, int day);
