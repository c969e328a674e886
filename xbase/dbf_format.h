#pragma once
// The DBF header and field descriptors as bytes (integers little-endian), and the check of a header
// region against the file it came from. Nothing here touches a file: callers hand in the bytes they
// read and write out the bytes they get back, so no struct is ever read straight from disk.
// docs/dbf-layout.md draws the same offsets.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xbase/field_layout.h"

namespace xbase::dbf {

using Bytes32 = std::array<std::uint8_t, 32>;

// Table header (32 bytes).
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kVersionAt = 0;
inline constexpr std::size_t kUpdateYearAt = 1;      // FoxPro stores year % 100
inline constexpr std::size_t kUpdateMonthAt = 2;
inline constexpr std::size_t kUpdateDayAt = 3;
inline constexpr std::size_t kRecordCountAt = 4;     // uint32, deleted records included
inline constexpr std::size_t kHeaderLengthAt = 8;    // uint16: offset of record 1
inline constexpr std::size_t kRecordLengthAt = 10;   // uint16: deletion flag included
inline constexpr std::size_t kTableFlagsAt = 28;
inline constexpr std::size_t kCodePageAt = 29;

// Field descriptor (32 bytes each, from offset 32, ended by kDescriptorEnd).
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::size_t kNameAt = 0;
inline constexpr std::size_t kNameSize = 11;          // NUL-padded, at most 10 characters
inline constexpr std::size_t kTypeAt = 11;
inline constexpr std::size_t kDisplacementAt = 12;    // uint32; dBase III writes garbage, so never trusted
inline constexpr std::size_t kLengthAt = 16;
inline constexpr std::size_t kDecimalsAt = 17;
inline constexpr std::size_t kFieldFlagsAt = 18;

inline constexpr std::uint8_t kDescriptorEnd = 0x0D;
inline constexpr std::uint8_t kDescriptorEndLf = 0x0A;   // seen in real files (a CR turned into LF); read alike
inline constexpr std::uint8_t kEndOfData = 0x1A;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';
inline constexpr std::uint8_t kHasProductionIndex = 0x01;   // table flags bit: a structural CDX exists
inline constexpr int kMaxFieldNameLength = 10;
inline constexpr int kMemoPointerWidth = 10;                // FoxPro 2.x: ten ASCII digits
inline constexpr int kVfpMemoPointerWidth = 4;              // Visual FoxPro: binary LE block number

// Version bytes this engine knows.
inline constexpr std::uint8_t kVersionFoxBase = 0x02;
inline constexpr std::uint8_t kVersionPlain = 0x03;         // no memo: what we write
inline constexpr std::uint8_t kVersionVfp = 0x30;
inline constexpr std::uint8_t kVersionVfpAutoIncrement = 0x31;
inline constexpr std::uint8_t kVersionVfpVarchar = 0x32;
inline constexpr std::uint8_t kVersionDbase4Sql = 0x43;
inline constexpr std::uint8_t kVersionDbase4SqlMemo = 0x63;
inline constexpr std::uint8_t kVersionDbtMemo = 0x83;
inline constexpr std::uint8_t kVersionDbase4Memo = 0x8B;
inline constexpr std::uint8_t kVersionDbase4SqlMemo2 = 0xCB;
inline constexpr std::uint8_t kVersionFoxProMemo = 0xF5;    // with an FPT memo: what we write
inline constexpr std::uint8_t kVersionFoxBaseMemo = 0xFB;

enum class Access { readWrite, readOnly, refused };

struct VersionInfo {
    Access access;
    bool fptMemo;        // memo fields point into an .FPT file
    bool vfp;            // Visual FoxPro layout: binary memo pointers
    const char* what;    // for messages
};
VersionInfo describeVersion(std::uint8_t version);

struct Header {
    std::uint8_t version = kVersionPlain;
    std::uint8_t updateYear = 0;     // as stored
    std::uint8_t updateMonth = 1;
    std::uint8_t updateDay = 1;
    std::uint32_t recordCount = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::uint8_t tableFlags = 0;
    std::uint8_t codePage = 0;
    Bytes32 raw{};                   // as read, so bytes we don't understand survive a rewrite
};
Header decodeHeader(const std::uint8_t* bytes);   // kHeaderSize bytes
Bytes32 encodeHeader(const Header& header);       // raw with the known fields overwritten

struct Descriptor {
    std::string name;                // up to the first NUL
    char type = 'C';
    std::uint8_t length = 0;
    std::uint8_t decimals = 0;
    std::uint8_t flags = 0;
    Bytes32 raw{};
};
Descriptor decodeDescriptor(const std::uint8_t* bytes);       // kDescriptorSize bytes
Bytes32 encodeDescriptor(const Descriptor& field, std::uint32_t displacement);

// A table's header region decoded and checked.
struct Structure {
    Header header;
    std::vector<Descriptor> descriptors;
    RecordLayout layout;             // offsets computed from the lengths
    std::vector<std::uint8_t> headerRegion;   // all headerLength bytes as read (backlink, padding...)
};

// Decodes the header region (exactly headerLength bytes, the first 32 being the header) and checks it
// against the file's size. Throws FormatError naming fileName when the file is damaged or foreign.
Structure parseStructure(std::vector<std::uint8_t> headerRegion, std::uint64_t fileSize,
                         const std::string& fileName);

// Builds the structure of a new FoxPro 2.x table (0x03, or 0xF5 with memo fields). Widths of D, L
// and M are fixed whatever length is given. Throws DatabaseError for definitions FoxPro cannot hold.
Structure buildStructure(const std::vector<FieldInfo>& fields, const std::string& fileName);

// Header region bytes of a structure: header, descriptors, end byte and any extra bytes kept.
std::vector<std::uint8_t> encodeStructure(const Structure& structure);

// Stores today's date (local time, year % 100) in the header.
void stampToday(Header& header);

std::uint16_t readU16(const std::uint8_t* p);
std::uint32_t readU32(const std::uint8_t* p);
void writeU16(std::uint8_t* p, std::uint16_t v);
void writeU32(std::uint8_t* p, std::uint32_t v);

}  // namespace xbase::dbf
