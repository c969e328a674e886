/*
 * Reads and writes a CDX index file in 512-byte pages, staging each write in an in-memory map
 * keyed by byte offset until commit writes them all. read looks in the staged map first, so an
 * update sees its own changes before they reach the disk, and size_ grows as pages are staged past
 * the end. allocate and release keep a free list whose head lives in page 0 and whose links are
 * the first four bytes of each freed page. commit bumps the change counter in page 0 and writes
 * that page last; discard drops the staged pages and takes the length from the disk again.
 */
#include "xbase/cdx/cdx_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors/error.h"
#include "xbase/table_files.h"

namespace xbase::cdx {

CdxFile::CdxFile(const std::string& path) : path_(path) {
    fd_ = tableFiles().open(path, true);
    writable_ = fd_ >= 0;
    // Only these permission errors lead to a read-only retry; any other errno goes straight to the
    // throw.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) fd_ = tableFiles().open(path, false);
    if (fd_ < 0) throw DatabaseError(path + " cannot be opened: " + std::strerror(errno));
    try {
        refresh();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

CdxFile::~CdxFile() {
    if (fd_ >= 0) ::close(fd_);
}

void CdxFile::refresh() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw DatabaseError(path_ + ": " + std::strerror(errno));
    // Rejects files shorter than three pages (the 1024-byte directory header plus its root node),
    // not a multiple of 512 bytes, or above 0x7FFFFE00 bytes; 1500 bytes fails both of the first
    // two.
    if (st.st_size < 3 * pageSize || st.st_size % pageSize != 0 || st.st_size > 0x7FFFFE00)
        throw DatabaseError(path_ + " is not a compound index (length " + std::to_string(st.st_size) + ")");
    size_ = std::uint32_t(st.st_size);
    // Staged pages belong to the previous view of the file, so they are dropped.
    staged_.clear();
}

Page CdxFile::read(std::uint32_t offset) const {
    if (offset % pageSize != 0 || offset >= size_)
        throw DatabaseError("damaged index: page offset " + std::to_string(offset) + " outside the file");
    // Returns a copy of the staged page, so a caller must write() its changes back.
    if (auto it = staged_.find(offset); it != staged_.end()) return it->second;
    Page page(pageSize);
    size_t done = 0;
    while (done < page.size()) {
        // pread may return fewer bytes than asked: the loop continues from where it stopped and
        // retries on EINTR.
        const ssize_t n = ::pread(fd_, page.data() + done, page.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw DatabaseError(path_ + ": " + std::strerror(errno));
        // Zero bytes before the page is full means the file on disk is shorter than size_ says.
        if (n == 0) throw DatabaseError(path_ + ": unexpected end of file");
        done += size_t(n);
    }
    return page;
}

void CdxFile::write(std::uint32_t offset, const Page& page) {
    // offset == size_ appends one page; any offset beyond that would leave a gap, so it is
    // refused.
    if (offset % pageSize != 0 || offset > size_) throw DatabaseError(path_ + ": write outside the file");
    staged_[offset] = page;
    if (offset == size_) size_ += pageSize;
}

std::uint32_t CdxFile::allocate() {
    Page directory = read(0);
    const std::uint32_t head = getLE32(directory.data() + header::freeListHead);
    // The head is used only if it is a page at or above 1536, past the directory header and root
    // node, and inside the file; otherwise a new page is appended.
    if (head != 0 && head != noPage && head % pageSize == 0 && head >= 3 * pageSize && head < size_) {
        const Page freed = read(head);
        std::uint32_t next = getLE32(freed.data());
        // A damaged link ends the list with 0 rather than handing out a bad page on a later call.
        if (next == noPage || next % pageSize != 0 || next >= size_) next = 0;
        putLE32(directory.data() + header::freeListHead, next);
        write(0, directory);
        return head;
    }
    const std::uint32_t offset = size_;
    // Staging a zeroed page at size_ grows size_ by 512, which reserves that page for the caller.
    write(offset, Page(pageSize, 0));
    return offset;
}

void CdxFile::release(std::uint32_t offset) {
    Page directory = read(0);
    Page freed(pageSize, 0);
    const std::uint32_t head = getLE32(directory.data() + header::freeListHead);
    // The freed page links to the old head, so pages come back last-in first-out. A head of
    // 0xFFFFFFFF is stored as 0; both mean an empty list.
    putLE32(freed.data(), head == noPage ? 0 : head);
    write(offset, freed);
    putLE32(directory.data() + header::freeListHead, offset);
    write(0, directory);
}

void CdxFile::writeThrough(std::uint32_t offset, const unsigned char* data, size_t length) {
    size_t done = 0;
    // Same short-write loop as read: it continues after a partial write and retries on EINTR.
    while (done < length) {
        const ssize_t n = ::pwrite(fd_, data + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw DatabaseError(path_ + " cannot be written: " + std::strerror(errno));
        done += size_t(n);
    }
}

void CdxFile::commit() {
    if (staged_.empty()) return;
    // Checked only after something is staged, so a read-only file can still commit an update that
    // staged nothing.
    if (!writable_) throw DatabaseError(path_ + " is read-only");
    Page directory = read(0);
    // The counter is big-endian, unlike the other header fields: 00 00 00 05 becomes 00 00 00 06.
    putBE32(directory.data() + header::changeCounter, getBE32(directory.data() + header::changeCounter) + 1);
    staged_[0] = directory;
    // Page 0 last: a reader that sees the new counter finds every page it announces.
    for (auto it = staged_.begin(); it != staged_.end(); ++it)
        if (it->first != 0) writeThrough(it->first, it->second.data(), it->second.size());
    writeThrough(0, staged_[0].data(), pageSize);
    staged_.clear();
}

void CdxFile::discard() {
    staged_.clear();
    struct stat st {};
    // Pages appended by allocate were only staged, so size_ goes back to the length on disk.
    if (::fstat(fd_, &st) == 0) size_ = std::uint32_t(st.st_size);
}

void CdxFile::replaceAll(const std::string& image) {
    if (!writable_) throw DatabaseError(path_ + " is read-only");
    staged_.clear();
    std::string bytes = image;
    unsigned char old[header::changeCounter + 4];
    // The image's counter becomes the old file's counter plus one, read before the file is
    // overwritten; if that read comes back short, the image's own counter stands.
    if (::pread(fd_, old, sizeof old, 0) == ssize_t(sizeof old))
        putBE32(reinterpret_cast<unsigned char*>(bytes.data()) + header::changeCounter,
                getBE32(old + header::changeCounter) + 1);
    writeThrough(0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Truncating after the write means a shorter image leaves none of the old pages past its end.
    if (::ftruncate(fd_, off_t(bytes.size())) != 0)
        throw DatabaseError(path_ + " cannot be written: " + std::strerror(errno));
    size_ = std::uint32_t(bytes.size());
}

}  // namespace xbase::cdx
