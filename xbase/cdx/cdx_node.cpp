/*
 * Converts between Node values and 512-byte pages. Interior entries have a fixed size: the full
 * key, then a big-endian record number and a big-endian child offset. A leaf keeps a table of
 * fixed-width bit-packed entries (record number, duplicate count, trailing count) that grows from
 * leaf::entries forward. Only the bytes of each key that are neither shared with the previous key
 * nor trailing pad are stored, placed from the page end backward. leafShape() sets the bit widths.
 * leafBytes(), fitsInNode() and LeafPacker compute the same byte count encodeNode() will need, so
 * callers can split entries before encoding.
 */
#include "xbase/cdx/cdx_node.h"

#include <algorithm>

#include "errors/error.h"

namespace xbase::cdx {
namespace {

// Examples: 0 gives 0, 10 gives 4, 240 gives 8.
int bitLength(unsigned v) {
    int n = 0;
    while (v) { ++n; v >>= 1; }
    return n;
}

// The entry shape of a leaf: duplicate and trailing counts wide enough for any key length, and as
// many bytes per entry as the largest record number needs.
struct LeafShape {
    int recnoBits, dupBits, trailBits, bytes;
};

LeafShape leafShape(int keyLength, std::uint32_t largestRecno) {
    LeafShape s;
    // Duplicate and trailing counts can each reach keyLength, so they need bitLength(keyLength)
    // bits. For keyLength 10 that is 4 bits each, 3 bytes and 16 record bits. A largest recno of
    // 70000 is more than 16 bits, so the entry grows to 4 bytes with 24 record bits. Growth stops
    // once 32 record bits are reached.
    s.dupBits = s.trailBits = bitLength(unsigned(keyLength));
    s.bytes = s.dupBits <= 8 ? 3 : s.dupBits <= 12 ? 4 : 5;
    s.recnoBits = 8 * s.bytes - 2 * s.dupBits;
    while (s.recnoBits < 32 && (std::uint64_t(largestRecno) >> s.recnoBits) != 0) {
        ++s.bytes;
        s.recnoBits += 8;
    }
    return s;
}

int trailingPad(const std::string& key, unsigned char pad) {
    int n = 0;
    // A key made only of pad bytes counts all of them.
    for (size_t i = key.size(); i > 0 && static_cast<unsigned char>(key[i - 1]) == pad; --i) ++n;
    return n;
}

// Shared leading bytes, kept out of either key's padding so readers never rebuild padding from it.
int dupCount(const std::string& prev, int prevTrail, const std::string& cur, int curTrail, int keyLength) {
    // The limit is never negative, since neither trail exceeds keyLength. Example with length 4
    // and blank pad: prev "AB  " (trail 2) and cur "ABC " (trail 1) give limit 2 and dup 2, so
    // only "C" is stored.
    const int limit = keyLength - std::max(prevTrail, curTrail);
    int n = 0;
    while (n < limit && prev[size_t(n)] == cur[size_t(n)]) ++n;
    return n;
}

[[noreturn]] void damaged(const std::string& what) { throw DatabaseError("damaged index node: " + what); }

}  // namespace

int compareEntries(const NodeEntry& a, const NodeEntry& b) {
    // std::string::compare orders bytes as unsigned char. Equal keys fall back to the record
    // number.
    if (const int c = a.key.compare(b.key)) return c;
    return a.recno < b.recno ? -1 : a.recno > b.recno ? 1 : 0;
}

void LeafPacker::reset() {
    // Clears everything, so the next entry starts a new leaf with no predecessor.
    count_ = 0;
    keyBytes_ = 0;
    largest_ = 0;
    previous_.clear();
    previousTrail_ = 0;
}

// The entry width follows the largest record number so far, so every entry is counted at the
// current width.
int LeafPacker::used() const { return count_ * leafShape(keyLength_, largest_).bytes + keyBytes_; }

bool LeafPacker::tryAdd(const NodeEntry& entry, int limit) {
    const int trail = trailingPad(entry.key, pad_);
    const int dup = count_ == 0 ? 0 : dupCount(previous_, previousTrail_, entry.key, trail, keyLength_);
    const std::uint32_t largest = std::max(largest_, entry.recno);
    // The trial total counts every existing entry at the width the new record number may need. A
    // large recno can therefore cost more than its own entry.
    const int total = (count_ + 1) * leafShape(keyLength_, largest).bytes + keyBytes_ + keyLength_ - dup - trail;
    // The state changes only when the entry is accepted. A rejected entry leaves the packer as it
    // was, ready for the caller to start the next leaf.
    if (count_ > 0 && total > limit) return false;
    ++count_;
    keyBytes_ += keyLength_ - dup - trail;
    largest_ = largest;
    previous_ = entry.key;
    previousTrail_ = trail;
    return true;
}

int leafBytes(const std::vector<NodeEntry>& entries, size_t first, size_t count, int keyLength, unsigned char pad) {
    std::uint32_t largest = 0;
    // First pass: the largest record number fixes the entry width for the whole leaf. Second pass:
    // each entry adds its width plus its stored key bytes. first+count must lie within entries.
    for (size_t i = first; i < first + count; ++i) largest = std::max(largest, entries[i].recno);
    const LeafShape shape = leafShape(keyLength, largest);
    int used = 0;
    int prevTrail = 0;
    for (size_t i = first; i < first + count; ++i) {
        const int trail = trailingPad(entries[i].key, pad);
        const int dup = i == first ? 0 : dupCount(entries[i - 1].key, prevTrail, entries[i].key, trail, keyLength);
        used += shape.bytes + keyLength - dup - trail;
        prevTrail = trail;
    }
    return used;
}

bool fitsInNode(bool leaf, const std::vector<NodeEntry>& entries, size_t first, size_t count, int keyLength,
                unsigned char pad) {
    if (leaf) return leafBytes(entries, first, count, keyLength, pad) <= leaf::space;
    // Interior entries all have the same size, so only their number matters.
    return int(count) <= interior::capacity(keyLength);
}

Node decodeNode(const unsigned char* page, int keyLength, unsigned char pad) {
    Node node;
    const std::uint16_t attributes = getLE16(page + node::attributes);
    node.leaf = attributes & node::leafBit;
    node.root = attributes & node::rootBit;
    const int count = getLE16(page + node::keyCount);
    node.left = getLE32(page + node::leftSibling);
    node.right = getLE32(page + node::rightSibling);
    node.entries.reserve(size_t(count));

    if (!node.leaf) {
        // Interior entries are keyLength+8 bytes each, and the count read from the page must fit
        // in the interior area.
        if (count * (keyLength + 8) > interior::space) damaged("too many keys in an interior node");
        for (int i = 0; i < count; ++i) {
            const unsigned char* e = page + interior::entries + i * (keyLength + 8);
            NodeEntry entry;
            entry.key.assign(reinterpret_cast<const char*>(e), size_t(keyLength));
            entry.recno = getBE32(e + keyLength);
            entry.child = getBE32(e + keyLength + 4);
            node.entries.push_back(std::move(entry));
        }
        return node;
    }

    const int recnoBits = page[leaf::recnoBits], dupBits = page[leaf::dupBits], trailBits = page[leaf::trailBits];
    const int bytes = page[leaf::entryBytes];
    // The bit widths are read from the page, not from leafShape(). They must fill the entry
    // exactly and leave the record number at most 32 bits. The mask bytes stored in the page are
    // not read, and the masks are rebuilt from the widths.
    if (bytes < 1 || bytes > 8 || recnoBits + dupBits + trailBits != 8 * bytes || recnoBits > 32)
        damaged("inconsistent leaf entry layout");
    if (count * bytes > leaf::space) damaged("too many keys in a leaf");
    const std::uint64_t recnoMask = (std::uint64_t(1) << recnoBits) - 1;
    const std::uint64_t dupMask = (std::uint64_t(1) << dupBits) - 1;
    const std::uint64_t trailMask = (std::uint64_t(1) << trailBits) - 1;
    int cursor = pageSize;
    // Key bytes grow down from the page end while entries grow up from leaf::entries. The two
    // areas must not meet.
    const int floor = leaf::entries + count * bytes;
    // The first key has nothing to share, so it must have dup 0. Later keys take their first dup
    // bytes from the key decoded before them.
    std::string previous(static_cast<size_t>(keyLength), static_cast<char>(pad));
    for (int i = 0; i < count; ++i) {
        std::uint64_t v = 0;
        for (int b = bytes - 1; b >= 0; --b) v = v << 8 | page[leaf::entries + i * bytes + b];
        const int dup = int((v >> recnoBits) & dupMask);
        const int trail = int((v >> (recnoBits + dupBits)) & trailMask);
        const int stored = keyLength - dup - trail;
        if (stored < 0 || (i == 0 && dup != 0)) damaged("key counts out of range");
        cursor -= stored;
        if (cursor < floor) damaged("key bytes overlap the entries");
        NodeEntry entry;
        entry.recno = std::uint32_t(v & recnoMask);
        entry.key = previous.substr(0, size_t(dup));
        entry.key.append(reinterpret_cast<const char*>(page + cursor), size_t(stored));
        // For example, with length 4 after "AB  ", dup 2, one stored byte "C" and trail 1 rebuild
        // "ABC ".
        entry.key.append(size_t(trail), char(pad));
        previous = entry.key;
        node.entries.push_back(std::move(entry));
    }
    return node;
}

bool encodeNode(const Node& node, int keyLength, unsigned char pad, unsigned char* page) {
    // Zeroes the page first, so every byte the node does not use is 0.
    std::fill(page, page + pageSize, 0);
    const std::uint16_t attributes = (node.leaf ? node::leafBit : 0) | (node.root ? node::rootBit : 0);
    putLE16(page + node::attributes, attributes);
    putLE16(page + node::keyCount, std::uint16_t(node.entries.size()));
    putLE32(page + node::leftSibling, node.left);
    putLE32(page + node::rightSibling, node.right);

    if (!node.leaf) {
        // The header is already written when this returns false, so the page is left partly
        // filled.
        if (int(node.entries.size()) > interior::capacity(keyLength)) return false;
        for (size_t i = 0; i < node.entries.size(); ++i) {
            unsigned char* e = page + interior::entries + i * size_t(keyLength + 8);
            std::copy_n(node.entries[i].key.begin(), keyLength, e);
            putBE32(e + keyLength, node.entries[i].recno);
            putBE32(e + keyLength + 4, node.entries[i].child);
        }
        return true;
    }

    std::uint32_t largest = 0;
    for (const NodeEntry& e : node.entries) largest = std::max(largest, e.recno);
    const LeafShape shape = leafShape(keyLength, largest);
    // The fit check comes before any leaf-specific byte is written.
    if (leafBytes(node.entries, 0, node.entries.size(), keyLength, pad) > leaf::space) return false;

    // A 32-bit record field would need a shift by 32, which is out of range for a 32-bit value, so
    // its mask is spelled out.
    const std::uint32_t recnoMask = shape.recnoBits >= 32 ? 0xFFFFFFFFu : (std::uint32_t(1) << shape.recnoBits) - 1;
    putLE32(page + leaf::recnoMask, recnoMask);
    page[leaf::dupMask] = std::uint8_t((1u << shape.dupBits) - 1);
    page[leaf::trailMask] = std::uint8_t((1u << shape.trailBits) - 1);
    page[leaf::recnoBits] = std::uint8_t(shape.recnoBits);
    page[leaf::dupBits] = std::uint8_t(shape.dupBits);
    page[leaf::trailBits] = std::uint8_t(shape.trailBits);
    page[leaf::entryBytes] = std::uint8_t(shape.bytes);

    int cursor = pageSize;
    int prevTrail = 0;
    for (size_t i = 0; i < node.entries.size(); ++i) {
        const std::string& key = node.entries[i].key;
        const int trail = trailingPad(key, pad);
        const int dup = i == 0 ? 0 : dupCount(node.entries[i - 1].key, prevTrail, key, trail, keyLength);
        const int stored = keyLength - dup - trail;
        cursor -= stored;
        // Stored key bytes are written downward from the page end, in entry order.
        std::copy_n(key.begin() + dup, stored, page + cursor);
        // Packed low to high as record number, duplicate count, trailing count, then written
        // little-endian over shape.bytes bytes. Example with shape (16,4,4,3): recno 5, dup 2,
        // trail 3 gives 0x320005, stored as 05 00 32.
        const std::uint64_t v = std::uint64_t(node.entries[i].recno) |
                                std::uint64_t(dup) << shape.recnoBits |
                                std::uint64_t(trail) << (shape.recnoBits + shape.dupBits);
        for (int b = 0; b < shape.bytes; ++b) page[leaf::entries + i * size_t(shape.bytes) + size_t(b)] = (v >> (8 * b)) & 0xFF;
        prevTrail = trail;
    }
    // The free space is the gap between the end of the entry table and the lowest key byte.
    putLE16(page + leaf::freeSpace, std::uint16_t(cursor - (leaf::entries + int(node.entries.size()) * shape.bytes)));
    return true;
}

}  // namespace xbase::cdx
