#pragma once
// DbfFile: the records of one DBF file, with its header kept true (record count, last-update date,
// the 0x1A end marker after the last record). Records pass through one window of consecutive records
// held in memory, which grows as records are read in order, so scans read and appends write in large
// blocks and a table opened for a few records reads little; pending writes reach the file when the
// window moves, on flush() and on close().
// Header bytes this engine does not interpret (code-page mark, table flags, field flags, padding,
// a backlink) are written back exactly as they were read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/dbf_format.h"

namespace xbase {

class DbfFile {
public:
    // Opens for reading and writing; a file the process may not write is opened read-only.
    // Throws FormatError for a damaged or foreign file, DatabaseError when the file cannot be opened.
    static std::unique_ptr<DbfFile> open(const std::string& path);
    // Replaces any file of that name by an empty FoxPro 2.x table (0xF5 when a field is a memo).
    static std::unique_ptr<DbfFile> create(const std::string& path, const std::vector<FieldInfo>& fields);

    ~DbfFile();                      // releases the descriptor; call close() first to keep pending writes
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    const std::string& path() const { return path_; }
    const dbf::Structure& structure() const { return structure_; }
    const RecordLayout& layout() const { return structure_.layout; }
    const dbf::VersionInfo& version() const { return version_; }
    // True when the layout is one we write and the file was opened for writing.
    bool writable() const { return writable_; }
    // Why writing is refused (empty when writable()).
    std::string readOnlyReason() const;
    int descriptor() const { return fd_; }
    std::uint32_t recordCount() const { return count_; }
    int recordLength() const { return structure_.header.recordLength; }

    // REQUIRES: 1 <= recno <= recordCount(). The pointer stays valid until the next call on this file.
    const char* record(std::uint32_t recno);
    void writeRecord(std::uint32_t recno, const char* bytes);   // recordLength() bytes
    std::uint32_t appendRecord(const char* bytes);              // returns the new record number

    // Removes every record whose flag is not a blank, in place, and cuts the file after the last one.
    void pack();

    // Another process may have appended: take the count from the header on disk again (under a lock).
    void refreshRecordCount();

    void flush();                    // pending records, end marker, header
    void releaseWindow();            // flush, then give back the memory of the records read ahead
    void sync();                     // flush, then wait until the file's data is on the disk
    void close();                    // flush, then release the descriptor

private:
    DbfFile(std::string path, int fd, bool openedForWriting, dbf::Structure structure);
    void loadWindow(std::uint32_t recno);
    void flushWindow();
    void markDirty(std::uint32_t index);   // window index of a record to be written by flushWindow
    void writeEndMarker();                 // the 0x1A byte right after the last record
    void requireWritable();
    std::uint64_t recordOffset(std::uint32_t recno) const;

    std::string path_;
    int fd_ = -1;
    bool openedForWriting_ = false;
    bool writable_ = false;
    dbf::Structure structure_;
    dbf::VersionInfo version_;
    std::uint32_t count_ = 0;

    // The window: records windowFirst_ .. windowFirst_ + windowCount_ - 1.
    std::vector<char> window_;
    std::uint32_t capacity_ = 1;     // records the window holds at most
    std::uint32_t firstRead_ = 1;    // records a jump forward reads before the window grows
    std::uint32_t windowFirst_ = 0;  // 0: empty
    std::uint32_t windowCount_ = 0;
    std::uint32_t dirtyFrom_ = 0, dirtyTo_ = 0;   // dirty records, window indexes [from, to)
    bool appended_ = false;          // the end marker must follow the new last record
    bool headerStale_ = false;       // count or date to be written
};

}  // namespace xbase
