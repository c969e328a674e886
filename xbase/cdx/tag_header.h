#pragma once
// The tag directory and the header of each tag, as stored.
#include <cstdint>
#include <string>
#include <vector>

#include "xbase/cdx/cdx_file.h"

namespace xbase::cdx {

struct TagHeader {
    std::string name;               // upper case, as in the directory
    std::uint32_t offset = 0;       // of the tag's 1024-byte header
    std::uint32_t root = 0;
    int keyLength = 0;
    std::uint8_t options = 0;
    std::uint16_t order = 0;        // 1: descending
    std::string keyExpression;
    std::string forExpression;      // empty when the tag has none

    bool unique() const { return options & option::unique; }
    bool descending() const { return order != 0; }
};

// Reads one header (2 pages at `offset`). Throws DatabaseError when the header is not one.
TagHeader readTagHeader(const CdxFile& file, std::uint32_t offset, const std::string& name);

// Every tag of the directory, in the directory's (name) order.
std::vector<TagHeader> readTagDirectory(const CdxFile& file);

// All entries of the tree under `root`, in order, walked through the child pointers. Checks that the
// tree is well formed: pages inside the file, each child's keys not above its parent entry, keys in
// ascending (key, record number) order.
std::vector<NodeEntry> readAllEntries(const CdxFile& file, std::uint32_t root, int keyLength, unsigned char pad);

}  // namespace xbase::cdx
