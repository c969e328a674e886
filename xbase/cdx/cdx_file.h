#pragma once
// One open CDX file, read page by page. Pages written during an update are held in memory and reach
// the disk together in commit(), so an update that fails half-way (a damaged node found in the third
// tag, say) leaves the file exactly as it was.
#include <cstdint>
#include <map>
#include <string>

#include "xbase/cdx/cdx_node.h"

namespace xbase::cdx {

class CdxFile {
public:
    // Opens read-write when it can (read-only otherwise; writable() tells). Throws DatabaseError
    // naming the file when it cannot be opened or is not a whole number of pages.
    explicit CdxFile(const std::string& path);
    ~CdxFile();
    CdxFile(const CdxFile&) = delete;
    CdxFile& operator=(const CdxFile&) = delete;

    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    int descriptor() const { return fd_; }

    // The file's length, pages staged beyond its end included. Re-read from the disk by refresh().
    std::uint32_t size() const { return size_; }
    void refresh();

    // Throws DatabaseError when the offset is not a page inside the file.
    Page read(std::uint32_t offset) const;
    void write(std::uint32_t offset, const Page& page);
    std::uint32_t allocate();                   // a page from the free list, else a new one at the end
    void release(std::uint32_t offset);         // onto the free list (head in the directory header)

    // Writes the staged pages, then adds one to the change counter so that other processes drop the
    // pages they cache. Nothing is written when nothing was staged.
    void commit();
    void discard();

    // Replaces the whole content (a rebuild); the counter is carried over and bumped.
    void replaceAll(const std::string& image);

private:
    void writeThrough(std::uint32_t offset, const unsigned char* data, size_t length);
    std::string path_;
    int fd_ = -1;
    bool writable_ = false;
    std::uint32_t size_ = 0;
    std::map<std::uint32_t, Page> staged_;
};

}  // namespace xbase::cdx
