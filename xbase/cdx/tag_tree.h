#pragma once
// Changes to one tag's B+ tree in place: insert and remove single entries, splitting, merging away
// empty nodes and keeping every parent's "highest key" true. All pages go through CdxFile, so the
// changes of one update become visible together at commit().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xbase/cdx/cdx_file.h"

namespace xbase::cdx {

class TagTree {
public:
    // headerOffset: the tag's header, whose first word is the root; pad: see decodeNode.
    TagTree(CdxFile& file, std::uint32_t headerOffset, int keyLength, unsigned char pad);

    void insert(const NodeEntry& entry);          // (key, recno); an entry already there stays once
    bool remove(const NodeEntry& entry);          // false when the entry is not in the tree
    // The entry with this key and the lowest record number, if any (for UNIQUE tags).
    std::optional<NodeEntry> findKey(const std::string& key);

private:
    struct Frame {
        std::uint32_t offset;
        Node node;
        size_t index;       // interior: the entry followed downwards; leaf: the insertion point
    };
    std::vector<Frame> descend(const NodeEntry& target);
    void store(std::vector<Frame>& path, size_t level);
    void setRoot(std::uint32_t offset);
    void setLeftSibling(std::uint32_t offset, std::uint32_t left);
    void setRightSibling(std::uint32_t offset, std::uint32_t right);
    std::vector<std::pair<size_t, size_t>> partition(const Node& node) const;

    CdxFile& file_;
    std::uint32_t headerOffset_;
    int keyLength_;
    unsigned char pad_;
};

// A whole tree built bottom-up from sorted entries, laid out on consecutive pages from `firstPage`:
// leaves filled greedily, then each interior level. Returns the pages' bytes and the root's offset.
struct BuiltTree {
    std::string pages;
    std::uint32_t root = 0;
};
BuiltTree buildTree(const std::vector<NodeEntry>& sorted, int keyLength, unsigned char pad, std::uint32_t firstPage);

}  // namespace xbase::cdx
