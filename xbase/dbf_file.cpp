#include "xbase/dbf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "errors/error.h"
#include "xbase/errors.h"
#include "xbase/posix_io.h"
#include "xbase/table_files.h"

namespace xbase {

namespace {

// Large enough that a file list of ten thousand entries stays in memory from its first record to its
// last: a placement scans its list twice (the name, then the purge) and appends in between.
constexpr std::size_t kWindowBytes = 1024 * 1024;
// What a jump forward (opening, going to the first record after a lock) reads first: the window
// grows from there as the records are read in order, so a table opened for one record costs one page.
constexpr std::size_t kFirstReadBytes = 8 * 1024;

}  // namespace

DbfFile::DbfFile(std::string path, int fd, bool openedForWriting, dbf::Structure structure)
    : path_(std::move(path)), fd_(fd), openedForWriting_(openedForWriting), structure_(std::move(structure)),
      version_(dbf::describeVersion(structure_.header.version)), count_(structure_.header.recordCount)
{
    writable_ = openedForWriting_ && version_.access == dbf::Access::readWrite;
    capacity_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, kWindowBytes / recordLength()));
    firstRead_ = static_cast<std::uint32_t>(std::clamp<std::size_t>(kFirstReadBytes / recordLength(), 1, capacity_));
}

DbfFile::~DbfFile()
{
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<DbfFile> DbfFile::open(const std::string& path)
{
    bool forWriting = true;
    int fd = tableFiles().open(path, true);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        forWriting = false;
        fd = tableFiles().open(path, false);
    }
    if (fd < 0) throw DatabaseError(path + ": " + std::strerror(errno) + ".");
    try {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw FormatError(path + " is not a regular file.");
        std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        std::vector<std::uint8_t> region(dbf::kHeaderSize);
        if (io::readAt(fd, region.data(), region.size(), 0, path) < dbf::kHeaderSize)
            throw FormatError(path + " is damaged: it is too short to hold a table header.");
        std::uint16_t headerLength = dbf::readU16(region.data() + dbf::kHeaderLengthAt);
        if (headerLength > dbf::kHeaderSize && headerLength <= size) {
            region.resize(headerLength);
            io::readExactly(fd, region.data(), region.size(), 0, path);
        }
        dbf::Structure structure = dbf::parseStructure(std::move(region), size, path);
        return std::unique_ptr<DbfFile>(new DbfFile(path, fd, forWriting, std::move(structure)));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::unique_ptr<DbfFile> DbfFile::create(const std::string& path, const std::vector<FieldInfo>& fields)
{
    dbf::Structure structure = dbf::buildStructure(fields, path);
    int fd = tableFiles().create(path);
    if (fd < 0) throw DatabaseError(path + ": " + std::strerror(errno) + ".");
    try {
        std::vector<std::uint8_t> bytes = structure.headerRegion;
        bytes.push_back(dbf::kEndOfData);
        io::writeAt(fd, bytes.data(), bytes.size(), 0, path);
        return std::unique_ptr<DbfFile>(new DbfFile(path, fd, true, std::move(structure)));
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::string DbfFile::readOnlyReason() const
{
    if (writable_) return {};
    if (!openedForWriting_) return path_ + " is read-only.";
    return path_ + " is a " + version_.what + ", which this program reads but does not write.";
}

void DbfFile::requireWritable()
{
    if (!writable_) throw DatabaseError(readOnlyReason());
}

std::uint64_t DbfFile::recordOffset(std::uint32_t recno) const
{
    return structure_.header.headerLength + static_cast<std::uint64_t>(recno - 1) * recordLength();
}

void DbfFile::flushWindow()
{
    if (dirtyFrom_ >= dirtyTo_) return;
    std::size_t length = recordLength();
    io::writeAt(fd_, window_.data() + dirtyFrom_ * length, (dirtyTo_ - dirtyFrom_) * length,
                recordOffset(windowFirst_ + dirtyFrom_), path_);
    dirtyFrom_ = dirtyTo_ = 0;
}

void DbfFile::releaseWindow()
{
    flush();
    windowFirst_ = windowCount_ = 0;
    std::vector<char>().swap(window_);
}

void DbfFile::loadWindow(std::uint32_t recno)
{
    const std::size_t length = recordLength();
    if (windowFirst_ != 0 && recno == windowFirst_ + windowCount_ && windowCount_ < capacity_) {
        // Reading on in order: the window grows (doubling) rather than moving, so the records already
        // read stay, pending writes included.
        std::uint32_t more = std::min({capacity_ - windowCount_, std::max(windowCount_, firstRead_), count_ - recno + 1});
        std::size_t held = window_.size();
        // Room for the whole window at once: growing by steps would copy it and touch new pages each time.
        if (window_.capacity() < static_cast<std::size_t>(capacity_) * length)
            window_.reserve(static_cast<std::size_t>(capacity_) * length);
        window_.resize(held + static_cast<std::size_t>(more) * length);
        try {
            io::readExactly(fd_, window_.data() + held, static_cast<std::size_t>(more) * length, recordOffset(recno),
                            path_);
        } catch (...) {
            window_.resize(held);
            throw;
        }
        windowCount_ += more;
        return;
    }
    flushWindow();
    // Moving backwards (skip(-1) walks) keeps the records before recno; otherwise those after it.
    std::uint32_t first = recno;
    std::uint32_t n = firstRead_;
    if (windowFirst_ != 0 && recno < windowFirst_) {
        first = recno >= capacity_ ? recno - capacity_ + 1 : 1;
        n = capacity_;
    }
    n = std::min(n, count_ - first + 1);
    windowFirst_ = windowCount_ = 0;   // nothing valid held while the read may fail
    window_.resize(static_cast<std::size_t>(n) * length);
    io::readExactly(fd_, window_.data(), window_.size(), recordOffset(first), path_);
    windowFirst_ = first;
    windowCount_ = n;
}

void DbfFile::markDirty(std::uint32_t index)
{
    if (dirtyFrom_ >= dirtyTo_) {
        dirtyFrom_ = index;
        dirtyTo_ = index + 1;
    } else {
        dirtyFrom_ = std::min(dirtyFrom_, index);
        dirtyTo_ = std::max(dirtyTo_, index + 1);
    }
}

const char* DbfFile::record(std::uint32_t recno)
{
    if (recno < 1 || recno > count_)
        throw DatabaseError(path_ + ": record " + std::to_string(recno) + " does not exist.");
    if (windowFirst_ == 0 || recno < windowFirst_ || recno >= windowFirst_ + windowCount_) loadWindow(recno);
    return window_.data() + static_cast<std::size_t>(recno - windowFirst_) * recordLength();
}

void DbfFile::writeRecord(std::uint32_t recno, const char* bytes)
{
    requireWritable();
    char* at = const_cast<char*>(record(recno));
    std::memcpy(at, bytes, recordLength());
    markDirty(recno - windowFirst_);
    headerStale_ = true;
}

std::uint32_t DbfFile::appendRecord(const char* bytes)
{
    requireWritable();
    if (count_ == UINT32_MAX) throw DatabaseError(path_ + ": the table cannot hold more records.");
    std::uint32_t recno = count_ + 1;
    bool extends = windowFirst_ != 0 && windowFirst_ + windowCount_ == recno && windowCount_ < capacity_;
    if (!extends) {
        flushWindow();
        // Grown as records come: a table that receives a few records (one of hundreds of working
        // copies open at once) must not hold a whole window for them.
        window_.clear();
        windowFirst_ = recno;
        windowCount_ = 0;
    }
    window_.insert(window_.end(), bytes, bytes + recordLength());
    ++windowCount_;
    ++count_;
    markDirty(recno - windowFirst_);
    appended_ = true;
    headerStale_ = true;
    return recno;
}

void DbfFile::pack()
{
    requireWritable();
    flushWindow();
    windowFirst_ = windowCount_ = 0;
    window_.clear();

    const std::size_t length = recordLength();
    std::vector<char> in(static_cast<std::size_t>(capacity_) * length);
    std::vector<char> out;
    out.reserve(in.size());
    std::uint32_t kept = 0, outFirst = 0;   // outFirst: 0-based place of out's first record
    auto writeOut = [&] {
        if (out.empty()) return;
        io::writeAt(fd_, out.data(), out.size(), recordOffset(outFirst + 1), path_);
        outFirst += static_cast<std::uint32_t>(out.size() / length);
        out.clear();
    };
    // Records move only towards the front, into places already read, so one pass in place is safe.
    for (std::uint32_t start = 0; start < count_; start += capacity_) {
        std::uint32_t n = std::min(capacity_, count_ - start);
        io::readExactly(fd_, in.data(), n * length, recordOffset(start + 1), path_);
        for (std::uint32_t k = 0; k < n; ++k) {
            const char* rec = in.data() + k * length;
            if (rec[0] == dbf::kDeletedFlag) continue;
            if (kept != start + k) {
                if (out.empty()) outFirst = kept;
                out.insert(out.end(), rec, rec + length);
                if (out.size() >= in.size()) writeOut();
            }
            ++kept;
        }
    }
    writeOut();
    if (kept == count_) return;
    count_ = kept;
    // The smaller count goes into the header before the file is cut: a run that dies in between
    // leaves a header that counts fewer records than the file holds (which opens) rather than more
    // (which is refused as damaged).
    headerStale_ = true;
    appended_ = false;
    flush();
    writeEndMarker();
    io::truncateTo(fd_, recordOffset(count_ + 1) + 1, path_);
}

void DbfFile::writeEndMarker()
{
    const char end = static_cast<char>(dbf::kEndOfData);
    io::writeAt(fd_, &end, 1, recordOffset(count_ + 1), path_);
}

void DbfFile::refreshRecordCount()
{
    flush();
    std::uint8_t header[dbf::kHeaderSize];
    io::readExactly(fd_, header, sizeof header, 0, path_);
    std::uint32_t count = dbf::readU32(header + dbf::kRecordCountAt);
    std::uint64_t size = io::fileSize(fd_, path_);
    std::uint64_t present = size > structure_.header.headerLength
                                ? (size - structure_.header.headerLength) / recordLength() : 0;
    count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, present));
    windowFirst_ = windowCount_ = 0;
    window_.clear();
}

void DbfFile::flush()
{
    if (fd_ < 0) return;
    flushWindow();
    if (appended_) {
        writeEndMarker();
        appended_ = false;
    }
    if (headerStale_) {
        structure_.header.recordCount = count_;
        dbf::stampToday(structure_.header);
        dbf::Bytes32 bytes = dbf::encodeHeader(structure_.header);
        io::writeAt(fd_, bytes.data(), bytes.size(), 0, path_);
        structure_.header.raw = bytes;
        headerStale_ = false;
    }
}

void DbfFile::sync()
{
    if (fd_ < 0) return;
    flush();
    while (::fdatasync(fd_) != 0)
        if (errno != EINTR) throw IoError(path_ + ": syncing failed: " + std::strerror(errno) + ".");
}

void DbfFile::close()
{
    if (fd_ < 0) return;
    try {
        flush();
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw IoError(path_ + ": closing failed: " + std::strerror(errno) + ".");
}

}  // namespace xbase
