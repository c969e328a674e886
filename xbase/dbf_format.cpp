/*
 * Converts between a DBF file's header bytes and its in-memory structure. Every 32-byte header or
 * descriptor is decoded with a full copy kept in raw, and encoding patches only the interpreted
 * fields back over that copy, so bytes this code ignores survive a round trip. parseStructure
 * checks a header region read from disk against the file size and derives each field's record
 * offset. buildStructure validates a caller's field list, builds the same structure for a new
 * table, and gets its header bytes from encodeStructure.
 */
#include "xbase/dbf_format.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <set>

#include "xbase/errors.h"

namespace xbase::dbf {

// Little-endian: the low byte comes first, so bytes 0x10 0x02 give 0x0210 = 528.
std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t readU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void writeU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Byte i takes bits 8*i to 8*i+7, low byte first, mirroring readU32.
void writeU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Only access is used by the checks here and in DbfFile: readWrite for the two plain FoxPro
// versions, readOnly for versions read with the same record layout, refused for the rest,
// including any unlisted byte.
VersionInfo describeVersion(std::uint8_t version)
{
    switch (version) {
    case kVersionPlain: return {Access::readWrite, false, false, "FoxPro table"};
    case kVersionFoxProMemo: return {Access::readWrite, true, false, "FoxPro table with memo"};
    // Readable with the same record layout; we never write a layout we would have to vouch for.
    case kVersionDbtMemo: return {Access::readOnly, false, false, "dBase III table with a DBT memo"};
    case kVersionDbase4Memo: return {Access::readOnly, false, false, "dBase IV table with memo"};
    case kVersionVfp: return {Access::readOnly, true, true, "Visual FoxPro table"};
    case kVersionVfpAutoIncrement: return {Access::readOnly, true, true, "Visual FoxPro table with autoincrement"};
    case kVersionVfpVarchar: return {Access::readOnly, true, true, "Visual FoxPro table with varchar fields"};
    case kVersionFoxBase: return {Access::refused, false, false, "FoxBASE table"};
    case kVersionFoxBaseMemo: return {Access::refused, false, false, "FoxBASE table with memo"};
    case kVersionDbase4Sql:
    case kVersionDbase4SqlMemo:
    case kVersionDbase4SqlMemo2: return {Access::refused, false, false, "dBase IV SQL table"};
    default: return {Access::refused, false, false, "unknown kind of file"};
    }
}

// raw keeps all 32 bytes so encodeHeader can write back the ones left undecoded.
Header decodeHeader(const std::uint8_t* bytes)
{
    Header h;
    std::copy(bytes, bytes + kHeaderSize, h.raw.begin());
    h.version = bytes[kVersionAt];
    h.updateYear = bytes[kUpdateYearAt];
    h.updateMonth = bytes[kUpdateMonthAt];
    h.updateDay = bytes[kUpdateDayAt];
    h.recordCount = readU32(bytes + kRecordCountAt);
    h.headerLength = readU16(bytes + kHeaderLengthAt);
    h.recordLength = readU16(bytes + kRecordLengthAt);
    h.tableFlags = bytes[kTableFlagsAt];
    h.codePage = bytes[kCodePageAt];
    return h;
}

Bytes32 encodeHeader(const Header& h)
{
    Bytes32 out = h.raw;
    out[kVersionAt] = h.version;
    out[kUpdateYearAt] = h.updateYear;
    out[kUpdateMonthAt] = h.updateMonth;
    out[kUpdateDayAt] = h.updateDay;
    writeU32(out.data() + kRecordCountAt, h.recordCount);
    writeU16(out.data() + kHeaderLengthAt, h.headerLength);
    writeU16(out.data() + kRecordLengthAt, h.recordLength);
    out[kTableFlagsAt] = h.tableFlags;
    out[kCodePageAt] = h.codePage;
    return out;
}

Descriptor decodeDescriptor(const std::uint8_t* bytes)
{
    Descriptor d;
    std::copy(bytes, bytes + kDescriptorSize, d.raw.begin());
    // The name ends at the first zero byte or after kNameSize bytes; trailing spaces are then
    // dropped, so blank-padded and zero-padded names read the same.
    std::size_t n = 0;
    while (n < kNameSize && bytes[kNameAt + n] != 0) ++n;
    d.name.assign(reinterpret_cast<const char*>(bytes + kNameAt), n);
    while (!d.name.empty() && d.name.back() == ' ') d.name.pop_back();
    d.type = static_cast<char>(bytes[kTypeAt]);
    d.length = bytes[kLengthAt];
    d.decimals = bytes[kDecimalsAt];
    d.flags = bytes[kFieldFlagsAt];
    return d;
}

Bytes32 encodeDescriptor(const Descriptor& d, std::uint32_t displacement)
{
    Bytes32 out = d.raw;
    // The whole name area is zeroed first so a shorter name leaves no bytes of the previous one;
    // names longer than kMaxFieldNameLength are cut.
    std::fill(out.begin() + kNameAt, out.begin() + kNameAt + kNameSize, 0);
    std::copy(d.name.begin(), d.name.begin() + std::min<std::size_t>(d.name.size(), kMaxFieldNameLength),
              out.begin() + kNameAt);
    out[kTypeAt] = static_cast<std::uint8_t>(d.type);
    // The displacement written is the field's offset in the record, which encodeStructure takes
    // from the layout; the first field is at 1, after the deletion flag.
    writeU32(out.data() + kDisplacementAt, displacement);
    out[kLengthAt] = d.length;
    out[kDecimalsAt] = d.decimals;
    out[kFieldFlagsAt] = d.flags;
    return out;
}

namespace {

[[noreturn]] void damaged(const std::string& fileName, const std::string& reason)
{
    throw FormatError(fileName + " is damaged: " + reason + ".");
}

std::string hexByte(std::uint8_t b)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

}  // namespace

// region must hold exactly the headerLength bytes read from offset 0. The version is checked
// before any length, so a foreign file is reported as unusable rather than as damaged.
Structure parseStructure(std::vector<std::uint8_t> region, std::uint64_t fileSize, const std::string& fileName)
{
    if (region.size() < kHeaderSize || fileSize < kHeaderSize)
        damaged(fileName, "it is too short to hold a table header");
    Structure s;
    s.header = decodeHeader(region.data());
    const Header& h = s.header;

    VersionInfo version = describeVersion(h.version);
    if (version.access == Access::refused)
        throw FormatError(fileName + " is not a table this program can use (" + version.what +
                          ", version byte " + hexByte(h.version) + ").");
    // The smallest header is the 32-byte table header plus the one-byte descriptor end marker.
    if (h.headerLength < kHeaderSize + 1)
        damaged(fileName, "its header length " + std::to_string(h.headerLength) + " is too small");
    if (h.headerLength > fileSize)
        damaged(fileName, "its header length " + std::to_string(h.headerLength) + " goes past the end of the file");
    // A region of any other size is rejected as damage rather than parsed short.
    if (region.size() != h.headerLength)
        damaged(fileName, "its header cannot be read in full");
    if (h.recordLength == 0) damaged(fileName, "its record length is 0");

    std::size_t at = kHeaderSize;
    // Byte 0 of each record is the deletion flag, so the first field starts at 1.
    int offset = 1;   // after the deletion flag
    for (;;) {
        if (at >= h.headerLength) damaged(fileName, "its field descriptors have no end marker");
        // The end marker is tested before the room for a descriptor, so a marker in the header's
        // last byte ends the list. Either marker byte is accepted.
        if (region[at] == kDescriptorEnd || region[at] == kDescriptorEndLf) break;
        if (at + kDescriptorSize > h.headerLength) damaged(fileName, "its field descriptors overrun the header");
        Descriptor d = decodeDescriptor(region.data() + at);
        s.layout.push_back(FieldInfo{d.name, d.type, offset, d.length, d.decimals});
        // Offsets accumulate: fields 10 and 8 wide get offsets 1 and 11, leaving offset at 19.
        offset += d.length;
        s.descriptors.push_back(std::move(d));
        at += kDescriptorSize;
    }
    // A record longer than its fields need is accepted; only a shorter one is damage.
    if (offset > h.recordLength)
        damaged(fileName, "its fields need " + std::to_string(offset) + " bytes but its record length is " +
                              std::to_string(h.recordLength));
    std::uint64_t dataBytes = fileSize - h.headerLength;
    // The product is computed in 64 bits so a large count cannot wrap. For example, 100 records of
    // 50 bytes need 5000 bytes after the header.
    if (static_cast<std::uint64_t>(h.recordCount) * h.recordLength > dataBytes)
        damaged(fileName, "its header counts " + std::to_string(h.recordCount) + " records but the file holds only " +
                              std::to_string(dataBytes / h.recordLength));
    // The region is kept so encodeStructure can reuse the bytes after the descriptors.
    s.headerRegion = std::move(region);
    return s;
}

namespace {

bool validName(const std::string& name)
{
    // A name is 1 to kMaxFieldNameLength letters, digits or underscores and must not start with a
    // digit.
    if (name.empty() || name.size() > kMaxFieldNameLength) return false;
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

Structure buildStructure(const std::vector<FieldInfo>& fields, const std::string& fileName)
{
    auto refuse = [&](const std::string& reason) { throw DefinitionError(fileName + ": " + reason + "."); };
    if (fields.size() > 255) refuse("a table holds at most 255 fields");
    Structure s;
    std::set<std::string> names;
    bool memo = false;
    int offset = 1;
    for (const FieldInfo& f : fields) {
        Descriptor d;
        // Names are upper-cased before validation and the duplicate check, so "name" and "NAME"
        // collide.
        for (char c : f.name) d.name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!validName(d.name)) refuse("\"" + f.name + "\" is not a valid field name");
        if (!names.insert(d.name).second) refuse("the field name " + d.name + " is given twice");
        d.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        int length = f.length, decimals = f.decimals;
        switch (d.type) {
        case 'C':
            if (length < 1 || length > 254) refuse(d.name + ": a character field is 1 to 254 wide");
            decimals = 0;
            break;
        case 'N':
        case 'F':
            if (length < 1 || length > 20) refuse(d.name + ": a numeric field is 1 to 20 wide");
            // Zero decimals are always allowed; otherwise they must be fewer than the width, so a
            // width of 5 allows at most 4.
            if (decimals < 0 || (decimals > 0 && decimals >= length)) refuse(d.name + ": too many decimals");
            break;
        case 'D': length = 8; decimals = 0; break;
        case 'L': length = 1; decimals = 0; break;
        case 'M': length = kMemoPointerWidth; decimals = 0; memo = true; break;
        default: refuse(d.name + ": unknown field type '" + std::string(1, f.type) + "'");
        }
        d.length = static_cast<std::uint8_t>(length);
        d.decimals = static_cast<std::uint8_t>(decimals);
        s.layout.push_back(FieldInfo{d.name, d.type, offset, length, decimals});
        offset += length;
        s.descriptors.push_back(std::move(d));
    }
    // offset already counts the flag byte, and the header's record length is 16 bits.
    if (offset > 65535) refuse("the record is too long");
    Header& h = s.header;
    h.version = memo ? kVersionFoxProMemo : kVersionPlain;
    // 32 bytes of header, 32 per field, then one end-marker byte: three fields give 129.
    h.headerLength = static_cast<std::uint16_t>(kHeaderSize + kDescriptorSize * fields.size() + 1);
    h.recordLength = static_cast<std::uint16_t>(offset);
    stampToday(h);
    s.headerRegion = encodeStructure(s);
    return s;
}

std::vector<std::uint8_t> encodeStructure(const Structure& s)
{
    std::vector<std::uint8_t> out(s.header.headerLength, 0);
    // A region of the same length is reused, so bytes past the descriptors stay as read; otherwise
    // they are zero.
    if (s.headerRegion.size() == out.size()) out = s.headerRegion;
    Bytes32 header = encodeHeader(s.header);
    std::copy(header.begin(), header.end(), out.begin());
    std::size_t at = kHeaderSize;
    for (std::size_t i = 0; i < s.descriptors.size(); ++i, at += kDescriptorSize) {
        Bytes32 d = encodeDescriptor(s.descriptors[i], static_cast<std::uint32_t>(s.layout[i].offset));
        std::copy(d.begin(), d.end(), out.begin() + at);
    }
    // The standard marker is always written, even when the parsed header ended with the LF one.
    out[at] = kDescriptorEnd;
    return out;
}

void stampToday(Header& header)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The year is stored as two digits: years since 1900, modulo 100. tm_mon counts from 0, so 1
    // is added to get months 1 to 12.
    header.updateYear = static_cast<std::uint8_t>(local.tm_year % 100);
    header.updateMonth = static_cast<std::uint8_t>(local.tm_mon + 1);
    header.updateDay = static_cast<std::uint8_t>(local.tm_mday);
}

}  // namespace xbase::dbf
