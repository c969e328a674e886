#pragma once
// For tests and benchmarks: the bytes of a compound index (.CDX) whose tags have empty trees, laid out
// from the format's constants (cdx_layout.h) rather than by the engine's own writer. The directory
// header at 0 and its root page at 0x400; tag i's header at 0x600 + i * 0x600, its root 0x400 further.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "xbase/cdx/cdx_layout.h"
#include "xbase/cdx/cdx_node.h"

struct EmptyTag {
    std::string name;           // up to 10 characters
    std::string key;            // the key expression
    int keyLength;
    unsigned char pad = ' ';    // ' ' for character keys, 0 for numeric ones
};

inline std::string emptyIndexImage(const std::vector<EmptyTag>& tags)
{
    using namespace xbase::cdx;
    std::string bytes(0x600 + tags.size() * 0x600, '\0');
    auto u = [&](std::size_t at) { return reinterpret_cast<unsigned char*>(bytes.data()) + at; };
    putLE32(u(0), 0x400);
    putLE16(u(header::keyLength), 10);
    bytes[header::options] = char(option::directoryTag);
    bytes[header::signature] = 1;
    putLE16(u(header::forExprOffset), 1);
    putLE16(u(header::forExprLength), 1);
    putLE16(u(header::keyExprLength), 1);
    Node directory;
    directory.root = true;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::uint32_t at = 0x600 + std::uint32_t(i) * 0x600;
        std::string name = tags[i].name;
        name.resize(10, ' ');
        directory.entries.push_back({name, at, 0});
        putLE32(u(at), at + 0x400);
        putLE16(u(at + header::keyLength), std::uint16_t(tags[i].keyLength));
        bytes[at + header::options] = char(option::plainTag);
        bytes[at + header::signature] = 1;
        const std::string& key = tags[i].key;
        putLE16(u(at + header::forExprOffset), std::uint16_t(key.size() + 1));
        putLE16(u(at + header::forExprLength), 1);
        putLE16(u(at + header::keyExprLength), std::uint16_t(key.size() + 1));
        bytes.replace(at + header::pool, key.size(), key);
        Node root;
        root.root = true;
        encodeNode(root, tags[i].keyLength, tags[i].pad, u(at + 0x400));
    }
    std::sort(directory.entries.begin(), directory.entries.end(),
              [](const NodeEntry& a, const NodeEntry& b) { return a.key < b.key; });
    encodeNode(directory, 10, ' ', u(0x400));
    return bytes;
}
