#pragma once
// The on-disk layout of a compound (CDX) index, in one place. Every page is 512 bytes; every
// pointer stored in the file is a byte offset from the start of the file (a multiple of 512);
// integers are little-endian except where a name says BE.
//
//   0x0000  tag-directory header (1024 bytes: 512 of fields, 512 of expression pool)
//   0x0400  tag-directory root node: a leaf whose keys are tag names and whose "record numbers"
//           are the byte offsets of the tag headers
//   ....    per tag: a 1024-byte header like the directory's, then its tree of nodes
#include <cstdint>
#include <cstring>
#include <string>

namespace xbase::cdx {

inline constexpr int pageSize = 512;
inline constexpr std::uint32_t noPage = 0xFFFFFFFFu;   // a missing sibling

// Header page (tag header and directory header share it).
namespace header {
inline constexpr int size = 1024;             // fields page + expression pool page
inline constexpr int rootOffset = 0;          // 4
inline constexpr int freeListHead = 4;        // 4; 0 or 0xFFFFFFFF: no free page
inline constexpr int changeCounter = 8;       // 4, BE; directory only: bumped after each update
inline constexpr int keyLength = 12;          // 2
inline constexpr int options = 14;            // 1
inline constexpr int signature = 15;          // 1, always 1
inline constexpr int order = 502;             // 2: 0 ascending, 1 descending
inline constexpr int forExprOffset = 504;     // 2, inside the pool
inline constexpr int forExprLength = 506;     // 2, NUL included (1 when there is none)
inline constexpr int keyExprOffset = 508;     // 2, inside the pool
inline constexpr int keyExprLength = 510;     // 2, NUL included
inline constexpr int pool = 512;              // 512 bytes: key expr NUL for-expr NUL
inline constexpr int poolSize = 512;
}  // namespace header

// Bits of header::options.
namespace option {
inline constexpr std::uint8_t unique = 0x01;
inline constexpr std::uint8_t candidate = 0x04;   // written by the newer dialect on primary keys
inline constexpr std::uint8_t hasFor = 0x08;
inline constexpr std::uint8_t compact = 0x20;
inline constexpr std::uint8_t compound = 0x40;
inline constexpr std::uint8_t directory = 0x80;
inline constexpr std::uint8_t plainTag = compact | compound;                   // 0x60
inline constexpr std::uint8_t directoryTag = compact | compound | directory;   // 0xE0
}  // namespace option

inline constexpr int directoryKeyLength = 10;

// Common node header, every non-header page.
namespace node {
inline constexpr int attributes = 0;          // 2: bit 0x01 root, 0x02 leaf
inline constexpr int keyCount = 2;            // 2
inline constexpr int leftSibling = 4;         // 4
inline constexpr int rightSibling = 8;        // 4
inline constexpr std::uint16_t rootBit = 0x01;
inline constexpr std::uint16_t leafBit = 0x02;
}  // namespace node

// Interior node: from offset 12, entries of key_length + 8 bytes: key, record number (BE),
// child offset (BE). The key is the highest key of the child's subtree.
namespace interior {
inline constexpr int entries = 12;
inline constexpr int space = 500;
inline int capacity(int keyLength) { return space / (keyLength + 8); }
}  // namespace interior

// Leaf node: fixed-size entries grow up from 24, compressed key bytes grow down from 512.
namespace leaf {
inline constexpr int freeSpace = 12;          // 2
inline constexpr int recnoMask = 14;          // 4
inline constexpr int dupMask = 18;            // 1
inline constexpr int trailMask = 19;          // 1
inline constexpr int recnoBits = 20;          // 1
inline constexpr int dupBits = 21;            // 1
inline constexpr int trailBits = 22;          // 1
inline constexpr int entryBytes = 23;         // 1
inline constexpr int entries = 24;
inline constexpr int space = 488;             // 512 - 24
}  // namespace leaf

// Byte-order helpers over raw page bytes; nothing is ever read as a struct.
inline std::uint16_t getLE16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t getLE32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint32_t getBE32(const unsigned char* p) {
    return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 24;
}
inline void putLE16(unsigned char* p, std::uint16_t v) { p[0] = v & 0xFF; p[1] = v >> 8; }
inline void putLE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}
inline void putBE32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[3 - i] = (v >> (8 * i)) & 0xFF;
}

}  // namespace xbase::cdx
