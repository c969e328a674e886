#pragma once
// Encoding and decoding of one tree node (a 512-byte page): interior nodes hold full keys with a
// record number and a child offset; leaves hold keys compressed against their predecessor.
#include <cstdint>
#include <string>
#include <vector>

#include "xbase/cdx/cdx_layout.h"

namespace xbase::cdx {

struct NodeEntry {
    std::string key;            // always the full key_length bytes, padded
    std::uint32_t recno = 0;    // in the tag directory: the tag header's offset
    std::uint32_t child = 0;    // interior nodes only
};

struct Node {
    bool leaf = true;
    bool root = false;
    std::uint32_t left = noPage;
    std::uint32_t right = noPage;
    std::vector<NodeEntry> entries;
};

using Page = std::vector<unsigned char>;   // pageSize bytes

// The order of a tag's entries: by key bytes, then by record number. Negative, 0, positive.
int compareEntries(const NodeEntry& a, const NodeEntry& b);

// pad: the byte that fills keys on the right (blank for character keys, 0 for numeric and date keys).
// Throws DatabaseError naming what is wrong when the page is not a well-formed node.
Node decodeNode(const unsigned char* page, int keyLength, unsigned char pad);

// Returns false, leaving the page unspecified, when the entries do not fit in one page.
bool encodeNode(const Node& node, int keyLength, unsigned char pad, unsigned char* page);

// Bytes a leaf holding these entries uses of its 488, and whether they fit in one node.
int leafBytes(const std::vector<NodeEntry>& entries, size_t first, size_t count, int keyLength, unsigned char pad);
bool fitsInNode(bool leaf, const std::vector<NodeEntry>& entries, size_t first, size_t count, int keyLength,
                unsigned char pad);

// Fills one leaf entry by entry, in key order, keeping the exact byte count as it goes, so that
// building a tree of many keys stays linear.
class LeafPacker {
public:
    LeafPacker(int keyLength, unsigned char pad) : keyLength_(keyLength), pad_(pad) {}
    // Adds the entry when the leaf, with it, still fits in `limit` bytes (at most 488); the first
    // entry of a leaf is always taken.
    bool tryAdd(const NodeEntry& entry, int limit = leaf::space);
    void reset();
    int count() const { return count_; }
    int used() const;

private:
    int keyLength_;
    unsigned char pad_;
    int count_ = 0;
    int keyBytes_ = 0;
    std::uint32_t largest_ = 0;
    std::string previous_;
    int previousTrail_ = 0;
};

}  // namespace xbase::cdx
