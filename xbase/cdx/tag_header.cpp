/*
 * Reads a tag's stored header with its expressions, the tag directory, and every entry of a tree.
 * readTagDirectory reads the directory's own header at offset 0, then reads a header for each
 * directory entry at that entry's record number, which holds the header's offset. readAllEntries
 * walks a tree depth-first from its root. It checks the ordering of leaf entries and of parent
 * entries while it collects them.
 */
#include "xbase/cdx/tag_header.h"

#include <functional>

#include "errors/error.h"

namespace xbase::cdx {
namespace {

std::string poolString(const Page& pool, int offset, int length) {
    // The stored length counts one byte beyond the text, and that byte is dropped. A length of 0
    // or 1 therefore means there is no expression.
    if (length <= 1) return {};
    // The text must lie wholly inside the pool page. If it reaches past the pool, the header is
    // treated as damaged rather than read out of bounds.
    if (offset < 0 || offset + length > header::poolSize) throw DatabaseError("damaged index: expression pool");
    return std::string(reinterpret_cast<const char*>(pool.data() + offset), size_t(length - 1));
}

bool lessEntry(const NodeEntry& a, const NodeEntry& b) {
    const int c = a.key.compare(b.key);
    // Orders by key bytes, then by record number. Two records with the same key are still strictly
    // ordered, and an identical pair compares as not less.
    return c < 0 || (c == 0 && a.recno < b.recno);
}

}  // namespace

TagHeader readTagHeader(const CdxFile& file, std::uint32_t offset, const std::string& name) {
    const Page fields = file.read(offset);
    const Page pool = file.read(offset + pageSize);
    TagHeader tag;
    tag.name = name;
    tag.offset = offset;
    tag.root = getLE32(fields.data() + header::rootOffset);
    tag.keyLength = getLE16(fields.data() + header::keyLength);
    tag.options = fields[header::options];
    tag.order = getLE16(fields.data() + header::order);
    if (fields[header::signature] != 1 && fields[header::signature] != 0)
        throw DatabaseError("damaged index: tag " + name + " has no header signature");
    if (tag.keyLength < 1 || tag.keyLength > 240)
        throw DatabaseError("damaged index: tag " + name + " has key length " + std::to_string(tag.keyLength));
    if (!(tag.options & option::compact))
        throw DatabaseError("tag " + name + " is not in the compact format");
    tag.keyExpression = poolString(pool, getLE16(fields.data() + header::keyExprOffset),
                                   getLE16(fields.data() + header::keyExprLength));
    tag.forExpression = poolString(pool, getLE16(fields.data() + header::forExprOffset),
                                   getLE16(fields.data() + header::forExprLength));
    return tag;
}

std::vector<TagHeader> readTagDirectory(const CdxFile& file) {
    const TagHeader directory = readTagHeader(file, 0, "(directory)");
    if (directory.keyLength != directoryKeyLength)
        throw DatabaseError("damaged index: tag directory key length " + std::to_string(directory.keyLength));
    std::vector<TagHeader> tags;
    for (const NodeEntry& e : readAllEntries(file, directory.root, directoryKeyLength, ' ')) {
        std::string name = e.key;
        // Names are padded with blanks or NULs, and both are stripped from the end. The explicit
        // count of 2 keeps the NUL in the set, so "CUSTNO    " becomes "CUSTNO". An all-blank name
        // becomes empty, because npos + 1 wraps to 0.
        name.erase(name.find_last_not_of(" \0", std::string::npos, 2) + 1);
        tags.push_back(readTagHeader(file, e.recno, name));
    }
    return tags;
}

std::vector<NodeEntry> readAllEntries(const CdxFile& file, std::uint32_t root, int keyLength, unsigned char pad) {
    std::vector<NodeEntry> out;
    int pagesVisited = 0;
    // A sound tree reaches each page once, so more visits than the file has pages means some page
    // was reached twice.
    const int pageLimit = int(file.size() / pageSize);
    // depth guards against a child pointer that loops back up the tree
    std::function<void(std::uint32_t, int)> walk = [&](std::uint32_t offset, int depth) {
        if (depth > 32 || ++pagesVisited > pageLimit) throw DatabaseError("damaged index: the tree loops");
        const Node node = decodeNode(file.read(offset).data(), keyLength, pad);
        if (node.leaf) {
            for (const NodeEntry& e : node.entries) {
                // Leaf entries must rise strictly across all leaves in turn. Both a duplicate
                // (key, recno) pair and an inversion are refused.
                if (!out.empty() && !lessEntry(out.back(), e))
                    throw DatabaseError("damaged index: keys out of order");
                out.push_back(e);
            }
            return;
        }
        for (const NodeEntry& e : node.entries) {
            const size_t before = out.size();
            walk(e.child, depth + 1);
            // After a subtree is walked, its highest entry must not lie above the parent entry
            // that led to it. A subtree that added no entries is not checked.
            if (out.size() > before && lessEntry(e, out.back()))
                throw DatabaseError("damaged index: an interior key below its subtree's keys");
        }
    };
    walk(root, 0);
    return out;
}

}  // namespace xbase::cdx
