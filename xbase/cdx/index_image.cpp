/*
 * Writes a complete compound index into one string. The directory's size is measured first, with
 * every entry holding the same large offset, so tag positions can be fixed before the directory is
 * filled in. Tags are then laid out in their old header order, each as a copied header followed by
 * a freshly built tree. The real directory is built last, at offset header::size after its own
 * copied header. It is zero-padded to the measured size so the body lands where the tag offsets
 * say.
 */
#include "xbase/cdx/index_image.h"

#include <algorithm>

#include "xbase/cdx/tag_tree.h"

namespace xbase::cdx {
namespace {

// Copies the two header pages at oldOffset (fields, then pool). Only the root pointer is
// rewritten, and the free list is emptied because the rebuilt file has no free pages.
std::string headerWithRoot(const CdxFile& file, std::uint32_t oldOffset, std::uint32_t root) {
    Page fields = file.read(oldOffset);
    const Page pool = file.read(oldOffset + pageSize);
    putLE32(fields.data() + header::rootOffset, root);
    putLE32(fields.data() + header::freeListHead, 0);
    std::string bytes(fields.begin(), fields.end());
    bytes.append(pool.begin(), pool.end());
    return bytes;
}

std::string directoryKey(const std::string& name) {
    // Names are cut or blank-padded to directoryKeyLength, so directory keys sort as fixed-width
    // byte strings.
    std::string key = name.substr(0, directoryKeyLength);
    key.resize(directoryKeyLength, ' ');
    return key;
}

}  // namespace

std::string buildIndexImage(const CdxFile& file, const std::vector<TagContent>& tags) {
    const std::uint32_t directoryRoot = header::size;

    // The directory's size depends only weakly on the offsets it holds; size it for the largest.
    std::vector<NodeEntry> directory;
    for (const TagContent& t : tags) directory.push_back({directoryKey(t.header.name), 0x7FFFFE00u, 0});
    std::sort(directory.begin(), directory.end(), [](const NodeEntry& a, const NodeEntry& b) { return a.key < b.key; });
    // Only the byte count is kept from this trial tree; its pages are discarded.
    const size_t directoryBytes = buildTree(directory, directoryKeyLength, ' ', directoryRoot).pages.size();

    // Tags keep the order their headers had in the old file.
    std::vector<const TagContent*> inFileOrder;
    for (const TagContent& t : tags) inFileOrder.push_back(&t);
    std::sort(inFileOrder.begin(), inFileOrder.end(),
              [](const TagContent* a, const TagContent* b) { return a->header.offset < b->header.offset; });

    std::string body;
    std::uint32_t next = directoryRoot + std::uint32_t(directoryBytes);
    directory.clear();
    for (const TagContent* t : inFileOrder) {
        const std::uint32_t headerAt = next;
        // Each tag's tree is placed right after its header, and the next tag starts right after
        // that tree.
        const BuiltTree tree = buildTree(t->entries, t->header.keyLength, t->pad, headerAt + header::size);
        body += headerWithRoot(file, t->header.offset, tree.root);
        body += tree.pages;
        next = headerAt + header::size + std::uint32_t(tree.pages.size());
        directory.push_back({directoryKey(t->header.name), headerAt, 0});
    }
    std::sort(directory.begin(), directory.end(), [](const NodeEntry& a, const NodeEntry& b) { return a.key < b.key; });
    const BuiltTree directoryTree = buildTree(directory, directoryKeyLength, ' ', directoryRoot);

    std::string image = headerWithRoot(file, 0, directoryTree.root);
    image += directoryTree.pages;
    image.resize(directoryRoot + directoryBytes, '\0');   // the room reserved above, unused pages zero
    image += body;
    return image;
}

}  // namespace xbase::cdx
