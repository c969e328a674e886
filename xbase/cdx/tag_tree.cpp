/*
 * Edits one tag's B+ tree in place and builds whole trees anew. Insert, remove and findKey first
 * descend from the root named in the tag header to a leaf, keeping the decoded node and chosen
 * index of each level. store then writes the changed leaf and works back up that path. It splits a
 * node that no longer fits one page, frees a node that became empty, and rewrites the parent entry
 * that carries a child's highest entry. buildTree instead packs sorted entries level by level onto
 * consecutive pages.
 */
#include "xbase/cdx/tag_tree.h"

#include <algorithm>

#include "errors/error.h"

namespace xbase::cdx {
namespace {

NodeEntry upperEntry(const NodeEntry& last, std::uint32_t child) {
    // A parent entry is a copy of its child's last entry, key and record number, with the child
    // pointer set to that child's page.
    NodeEntry up = last;
    up.child = child;
    return up;
}

// Consecutive ranges of a sorted entry list, one per node: leaves filled up to `target` bytes (at
// most a page), interior nodes up to their capacity.
std::vector<std::pair<size_t, size_t>> chunk(const std::vector<NodeEntry>& entries, bool leafLevel, int keyLength,
                                             unsigned char pad, int target, int perInterior) {
    std::vector<std::pair<size_t, size_t>> ranges;
    if (!leafLevel) {
        // Interior levels are cut into fixed slices. For example, 10 entries with perInterior 4
        // give (0,4), (4,4) and (8,2).
        for (size_t i = 0; i < entries.size(); i += size_t(perInterior))
            ranges.emplace_back(i, std::min(entries.size() - i, size_t(perInterior)));
        return ranges;
    }
    LeafPacker packer(keyLength, pad);
    size_t start = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // When an entry no longer fits, the current leaf closes before it and the entry starts the
        // next leaf.
        if (!packer.tryAdd(entries[i])) {
            ranges.emplace_back(start, i - start);
            start = i;
            packer.reset();
            packer.tryAdd(entries[i]);
        } else if (packer.used() >= target && i + 1 < entries.size()) {
            ranges.emplace_back(start, i + 1 - start);
            start = i + 1;
            packer.reset();
        }
    }
    // The final range is always added, so an empty list yields the single range (0,0).
    ranges.emplace_back(start, entries.size() - start);
    return ranges;
}

}  // namespace

TagTree::TagTree(CdxFile& file, std::uint32_t headerOffset, int keyLength, unsigned char pad)
    : file_(file), headerOffset_(headerOffset), keyLength_(keyLength), pad_(pad) {}

std::vector<TagTree::Frame> TagTree::descend(const NodeEntry& target) {
    std::vector<Frame> path;
    std::uint32_t offset = getLE32(file_.read(headerOffset_).data() + header::rootOffset);
    for (int depth = 0; depth < 32; ++depth) {
        Node node = decodeNode(file_.read(offset).data(), keyLength_, pad_);
        size_t index = 0;
        while (index < node.entries.size() && compareEntries(node.entries[index], target) < 0) ++index;
        if (node.leaf) {
            path.push_back({offset, std::move(node), index});
            return path;
        }
        if (node.entries.empty()) throw DatabaseError("damaged index: an empty interior node");
        if (index == node.entries.size()) --index;   // beyond every key: the rightmost subtree
        const std::uint32_t child = node.entries[index].child;
        path.push_back({offset, std::move(node), index});
        offset = child;
    }
    throw DatabaseError("damaged index: the tree is deeper than any index can be");
}

void TagTree::insert(const NodeEntry& entry) {
    std::vector<Frame> path = descend(entry);
    Frame& leaf = path.back();
    // An equal entry at the insertion point means the pair is already present, and no page is
    // written.
    if (leaf.index < leaf.node.entries.size() && compareEntries(leaf.node.entries[leaf.index], entry) == 0) return;
    NodeEntry stored = entry;
    stored.child = 0;
    leaf.node.entries.insert(leaf.node.entries.begin() + std::ptrdiff_t(leaf.index), stored);
    store(path, path.size() - 1);
}

bool TagTree::remove(const NodeEntry& entry) {
    std::vector<Frame> path = descend(entry);
    Frame& leaf = path.back();
    if (leaf.index >= leaf.node.entries.size() || compareEntries(leaf.node.entries[leaf.index], entry) != 0)
        return false;
    leaf.node.entries.erase(leaf.node.entries.begin() + std::ptrdiff_t(leaf.index));
    store(path, path.size() - 1);
    return true;
}

std::optional<NodeEntry> TagTree::findKey(const std::string& key) {
    NodeEntry target;
    target.key = key;
    // Record number 0 sorts before every other record number for the same key. The descent
    // therefore stops at the lowest-numbered entry with that key.
    target.recno = 0;
    std::vector<Frame> path = descend(target);
    const Frame& leaf = path.back();
    if (leaf.index < leaf.node.entries.size()) {
        if (leaf.node.entries[leaf.index].key == key) return leaf.node.entries[leaf.index];
        return std::nullopt;
    }
    // A parent key above its subtree's real highest key can leave the match in the next leaf.
    if (leaf.node.right == noPage) return std::nullopt;
    const Node next = decodeNode(file_.read(leaf.node.right).data(), keyLength_, pad_);
    if (!next.entries.empty() && next.entries.front().key == key) return next.entries.front();
    return std::nullopt;
}

std::vector<std::pair<size_t, size_t>> TagTree::partition(const Node& node) const {
    // Everything that fits one node is returned as a single range, and store then writes the node
    // in place.
    if (fitsInNode(node.leaf, node.entries, 0, node.entries.size(), keyLength_, pad_))
        return {{0, node.entries.size()}};
    const int perInterior = interior::capacity(keyLength_);
    if (!node.leaf) {
        // Uses the fewest parts that can hold the entries, spread evenly. For example, 45 entries
        // with a capacity of 20 give 3 parts of 15.
        const size_t parts = (node.entries.size() + size_t(perInterior) - 1) / size_t(perInterior);
        const size_t each = (node.entries.size() + parts - 1) / parts;
        return chunk(node.entries, false, keyLength_, pad_, 0, int(each));
    }
    // Split into nodes of about equal size rather than one full node and a scrap.
    const size_t parts = chunk(node.entries, true, keyLength_, pad_, leaf::space, perInterior).size();
    const int total = leafBytes(node.entries, 0, node.entries.size(), keyLength_, pad_);
    return chunk(node.entries, true, keyLength_, pad_, int((total + int(parts) - 1) / int(parts)), perInterior);
}

void TagTree::store(std::vector<Frame>& path, size_t level) {
    const bool isRoot = level == 0;
    Node& node = path[level].node;
    const std::uint32_t offset = path[level].offset;
    node.root = isRoot;
    Page page(pageSize);

    // An emptied root is kept as one empty leaf, so the tag always keeps a root page at the offset
    // its header names.
    if (node.entries.empty()) {
        if (isRoot) {   // an empty tag: one empty root leaf
            node.leaf = true;
            node.left = node.right = noPage;
            encodeNode(node, keyLength_, pad_, page.data());
            file_.write(offset, page);
            return;
        }
        // An emptied node is unlinked from both neighbours and released. Its entry is then removed
        // from the parent, and storing the parent can empty that in turn.
        if (node.left != noPage) setRightSibling(node.left, node.right);
        if (node.right != noPage) setLeftSibling(node.right, node.left);
        file_.release(offset);
        Frame& parent = path[level - 1];
        parent.node.entries.erase(parent.node.entries.begin() + std::ptrdiff_t(parent.index));
        store(path, level - 1);
        return;
    }

    const auto ranges = partition(node);
    if (ranges.size() == 1) {
        encodeNode(node, keyLength_, pad_, page.data());
        file_.write(offset, page);
        if (!isRoot) {
            NodeEntry& up = path[level - 1].node.entries[path[level - 1].index];
            const NodeEntry& last = node.entries.back();
            // The parent entry is rewritten only when the node's last entry changed. The
            // highest-entry rule is carried upward only as far as it actually differs.
            if (up.key != last.key || up.recno != last.recno) {
                up.key = last.key;
                up.recno = last.recno;
                store(path, level - 1);
            }
        }
        return;
    }

    // The first part keeps the node's own page, and each later part gets a new page. The left
    // neighbour's right pointer still names the first part, so only the right neighbour needs its
    // left pointer moved, to the last part.
    std::vector<std::uint32_t> offsets{offset};
    for (size_t i = 1; i < ranges.size(); ++i) offsets.push_back(file_.allocate());
    std::vector<NodeEntry> upper;
    for (size_t i = 0; i < ranges.size(); ++i) {
        Node part;
        part.leaf = node.leaf;
        part.root = false;
        part.left = i == 0 ? node.left : offsets[i - 1];
        part.right = i + 1 < ranges.size() ? offsets[i + 1] : node.right;
        part.entries.assign(node.entries.begin() + std::ptrdiff_t(ranges[i].first),
                            node.entries.begin() + std::ptrdiff_t(ranges[i].first + ranges[i].second));
        if (!encodeNode(part, keyLength_, pad_, page.data())) throw DatabaseError("index node split failed");
        file_.write(offsets[i], page);
        upper.push_back(upperEntry(part.entries.back(), offsets[i]));
    }
    if (node.right != noPage) setLeftSibling(node.right, offsets.back());

    // Splitting the root adds a level. A new root page holding one entry per part is named in the
    // header and put at the front of the path, then stored, and it may split again.
    if (isRoot) {
        Frame newRoot{file_.allocate(), Node{}, 0};
        newRoot.node.leaf = false;
        newRoot.node.entries = std::move(upper);
        setRoot(newRoot.offset);
        path.insert(path.begin(), std::move(newRoot));
        store(path, 0);
        return;
    }
    Frame& parent = path[level - 1];
    auto& entries = parent.node.entries;
    // The parent's single entry for the node is replaced, in place and in order, by one entry per
    // part. Storing the parent may then split it too.
    entries.erase(entries.begin() + std::ptrdiff_t(parent.index));
    entries.insert(entries.begin() + std::ptrdiff_t(parent.index), upper.begin(), upper.end());
    store(path, level - 1);
}

void TagTree::setRoot(std::uint32_t offset) {
    // The root offset lives in the header page, so the whole page is read, changed in that one
    // word, and written back through the file.
    Page page = file_.read(headerOffset_);
    putLE32(page.data() + header::rootOffset, offset);
    file_.write(headerOffset_, page);
}

void TagTree::setLeftSibling(std::uint32_t offset, std::uint32_t left) {
    Page page = file_.read(offset);
    putLE32(page.data() + node::leftSibling, left);
    file_.write(offset, page);
}

void TagTree::setRightSibling(std::uint32_t offset, std::uint32_t right) {
    Page page = file_.read(offset);
    putLE32(page.data() + node::rightSibling, right);
    file_.write(offset, page);
}

BuiltTree buildTree(const std::vector<NodeEntry>& sorted, int keyLength, unsigned char pad, std::uint32_t firstPage) {
    BuiltTree tree;
    std::uint32_t next = firstPage;
    std::vector<NodeEntry> level = sorted;
    bool leafLevel = true;
    Page page(pageSize);
    for (;;) {
        // An empty entry list still produces one empty root leaf at firstPage.
        auto ranges = level.empty() ? std::vector<std::pair<size_t, size_t>>{{0, 0}}
                                    : chunk(level, leafLevel, keyLength, pad, leaf::space, interior::capacity(keyLength));
        std::vector<NodeEntry> upper;
        for (size_t i = 0; i < ranges.size(); ++i) {
            Node node;
            node.leaf = leafLevel;
            // Only a level that fits one page is the root. For example, three leaves at firstPage,
            // +pageSize and +2·pageSize put the root at firstPage + 3·pageSize.
            node.root = ranges.size() == 1;
            const std::uint32_t offset = next + std::uint32_t(i) * pageSize;
            node.left = i == 0 ? noPage : offset - pageSize;
            node.right = i + 1 < ranges.size() ? offset + pageSize : noPage;
            node.entries.assign(level.begin() + std::ptrdiff_t(ranges[i].first),
                                level.begin() + std::ptrdiff_t(ranges[i].first + ranges[i].second));
            if (!encodeNode(node, keyLength, pad, page.data())) throw DatabaseError("index node build failed");
            tree.pages.append(reinterpret_cast<const char*>(page.data()), page.size());
            // Each page that has entries passes its last entry up as the next level's entry
            // pointing to it.
            if (!node.entries.empty()) upper.push_back(upperEntry(node.entries.back(), offset));
        }
        next += std::uint32_t(ranges.size()) * pageSize;
        if (ranges.size() == 1) {
            tree.root = next - pageSize;
            return tree;
        }
        level = std::move(upper);
        leafLevel = false;
    }
}

}  // namespace xbase::cdx
