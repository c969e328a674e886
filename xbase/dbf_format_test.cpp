/*
 * Tests the DBF header codec against a fixture table with five fields, two records and the FoxPro
 * memo version byte. The tests cover decoding it, getting uninterpreted bytes back unchanged after
 * a round trip, and building the same header region from field definitions. They also cover
 * refusing bad definitions and damaged headers with a message that starts with the file name, and
 * the access each version byte is granted. Fixtures are read from testdata relative to the working
 * directory.
 */
#include "xbase/dbf_format.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "xbase/errors.h"

namespace xbase::dbf {
namespace {

// A fixture that cannot be opened gives an empty vector; the first test's size assertion catches
// that for foxmemo.dbf.
std::vector<std::uint8_t> fixture(const char* name)
{
    std::ifstream in(std::string("testdata/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// For the 260-byte fixture the stored header length is 193, so 193 bytes are returned. A copy cut
// to 100 bytes yields only 100, and parseStructure must refuse that short region.
std::vector<std::uint8_t> headerRegion(const std::vector<std::uint8_t>& file)
{
    // As the table file reads it: the 32-byte header at least, the whole header region when it fits.
    std::size_t length = std::max<std::size_t>(kHeaderSize, readU16(file.data() + kHeaderLengthAt));
    return {file.begin(), file.begin() + std::min(length, file.size())};
}

TEST(DbfFormatTest, DecodesTheWorkedExample)
{
    std::vector<std::uint8_t> file = fixture("foxmemo.dbf");
    // 193 header bytes plus two 33-byte records make 259, so the file holds one byte beyond the
    // last record.
    ASSERT_EQ(file.size(), 260u);
    Structure s = parseStructure(headerRegion(file), file.size(), "foxmemo.dbf");
    EXPECT_EQ(s.header.version, kVersionFoxProMemo);
    EXPECT_EQ(s.header.updateYear, 24);
    EXPECT_EQ(s.header.updateMonth, 3);
    EXPECT_EQ(s.header.updateDay, 9);
    EXPECT_EQ(s.header.recordCount, 2u);
    // 193 = 32 header bytes + 5 descriptors × 32 + 1 end byte.
    EXPECT_EQ(s.header.headerLength, 193);
    // 33 = 1 deletion flag + 8 (C) + 5 (N) + 8 (D) + 1 (L) + 10 (M).
    EXPECT_EQ(s.header.recordLength, 33);
    EXPECT_EQ(s.header.codePage, 0x01);
    ASSERT_EQ(s.layout.size(), 5u);
    // Offsets add up the widths after the flag byte: 1, 1+8=9, 9+5=14, 14+8=22, 22+1=23.
    const int offsets[] = {1, 9, 14, 22, 23};
    const char types[] = {'C', 'N', 'D', 'L', 'M'};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s.layout[i].offset, offsets[i]);
        EXPECT_EQ(s.layout[i].type, types[i]);
    }
    EXPECT_EQ(s.layout[0].name, "NAME");
}

TEST(DbfFormatTest, EncodingTheDecodedBytesGivesThemBack)
{
    std::vector<std::uint8_t> file = fixture("foxmemo.dbf");
    std::vector<std::uint8_t> region = headerRegion(file);
    // None of these bytes may be lost on re-encoding: the code page, byte 12 in the header's
    // unnamed area, and the first descriptor's flags and byte 24. encodeStructure has to reproduce
    // them from the raw copies kept in Header and Descriptor.
    region[kCodePageAt] = 0x65;   // bytes we don't interpret must survive
    region[12] = 0xAB;
    region[32 + kFieldFlagsAt] = 0x04;
    region[32 + 24] = 0x77;
    Structure s = parseStructure(region, file.size(), "t");
    EXPECT_EQ(encodeStructure(s), region);
    Bytes32 header = encodeHeader(s.header);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), region.begin()));
}

TEST(DbfFormatTest, BuildsTheWorkedExampleLayout)
{
    // The widths for D, L and M (3, 9, 1) and the lower-case name and memo type are given on
    // purpose. Matching the fixture byte for byte requires buildStructure to force the widths to
    // 8, 1 and 10 and to store names and types in upper case.
    std::vector<FieldInfo> fields = {{"name", 'C', 0, 8, 0}, {"SIZE", 'N', 0, 5, 0}, {"DATE", 'D', 0, 3, 0},
                                     {"OK", 'L', 0, 9, 0},   {"DESC", 'm', 0, 1, 0}};
    Structure s = buildStructure(fields, "t");
    std::vector<std::uint8_t> expected = headerRegion(fixture("foxmemo.dbf"));
    std::vector<std::uint8_t> built = s.headerRegion;
    ASSERT_EQ(built.size(), expected.size());
    // The fixture carries code page 0x01, while a built table leaves that byte at zero.
    for (std::size_t at : {kUpdateYearAt, kUpdateMonthAt, kUpdateDayAt, kRecordCountAt, kCodePageAt})
        built[at] = expected[at];   // date and count differ; we write no code-page mark
    EXPECT_EQ(built, expected);
}

TEST(DbfFormatTest, RefusesDefinitionsFoxProCannotHold)
{
    // Each definition breaks one rule: an empty name, 11 characters, a leading digit, a space,
    // width 0, C width 255, N width 21, decimals equal to the width, an unknown type, and two
    // names that differ only in case.
    const std::vector<std::vector<FieldInfo>> bad = {
        {{"", 'C', 0, 1, 0}},
        {{"ELEVENCHARS", 'C', 0, 1, 0}},
        {{"1ST", 'C', 0, 1, 0}},
        {{"A B", 'C', 0, 1, 0}},
        {{"NAME", 'C', 0, 0, 0}},
        {{"NAME", 'C', 0, 255, 0}},
        {{"NUM", 'N', 0, 21, 0}},
        {{"NUM", 'N', 0, 4, 4}},
        {{"PIC", 'X', 0, 4, 0}},
        {{"SAME", 'C', 0, 1, 0}, {"same", 'N', 0, 1, 0}},
    };
    // The first field name is streamed so a failure shows which case did not throw.
    for (const auto& fields : bad) EXPECT_THROW(buildStructure(fields, "t"), DefinitionError) << fields[0].name;
}

// Damaged and foreign files: each refused with a FormatError that names the file and says why.
TEST(DbfFormatTest, RefusesDamagedHeaders)
{
    const std::vector<std::uint8_t> good = fixture("foxmemo.dbf");
    // damage edits a copy of the good file; reason is a fragment the FormatError message must
    // contain.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* reason;
    } cases[] = {
        {"truncated in the header", [](auto& f) { f.resize(20); }, "too short"},
        {"truncated in the descriptors", [](auto& f) { f.resize(100); }, "header length 193 goes past the end"},
        {"truncated in the records", [](auto& f) { f.resize(230); }, "counts 2 records but the file holds only 1"},
        {"record count past the end", [](auto& f) { f[kRecordCountAt] = 9; }, "counts 9 records"},
        {"header length too small", [](auto& f) { writeU16(&f[kHeaderLengthAt], 20); }, "too small"},
        {"header length past the end", [](auto& f) { writeU16(&f[kHeaderLengthAt], 4000); }, "past the end"},
        {"header length cuts a descriptor", [](auto& f) { writeU16(&f[kHeaderLengthAt], 180); }, "overrun the header"},
        {"header length moved by one record", [](auto& f) { writeU16(&f[kHeaderLengthAt], 193 + 33); },
         "counts 2 records"},
        {"end byte overwritten", [](auto& f) { f[192] = 'X'; }, "overrun the header"},
        {"header ends with the descriptors", [](auto& f) { writeU16(&f[kHeaderLengthAt], 192); }, "no end marker"},
        {"record length 0", [](auto& f) { writeU16(&f[kRecordLengthAt], 0); }, "record length is 0"},
        {"fields wider than the record", [](auto& f) { writeU16(&f[kRecordLengthAt], 20); }, "need 33 bytes"},
        {"FoxBASE", [](auto& f) { f[0] = 0x02; }, "FoxBASE table, version byte 0x02"},
        {"dBase 7", [](auto& f) { f[0] = 0x8C; }, "version byte 0x8C"},
        {"dBase IV SQL", [](auto& f) { f[0] = 0x43; }, "dBase IV SQL"},
    };
    // Worked cases: cutting to 230 bytes leaves 37 bytes after the 193-byte header, room for one
    // 33-byte record. Header length 226 leaves 34, again one record. Length 180 ends inside the
    // fifth descriptor, which runs to 192. Length 192 stops just before the end byte.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = good;
        c.damage(file);
        std::string message;
        try {
            parseStructure(headerRegion(file), file.size(), "/x/LIST.DBF");
        } catch (const FormatError& e) {
            message = e.message();
        }
        // rfind at position 0 checks that the message begins with the file name and a space. If
        // nothing was thrown, message stays empty and both expectations fail.
        EXPECT_EQ(message.rfind("/x/LIST.DBF ", 0), 0u) << c.what << ": " << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
    }
}

TEST(DbfFormatTest, KnowsWhichVersionsItReadsAndWrites)
{
    struct Case {
        std::uint8_t version;
        Access access;
    } cases[] = {
        {0x03, Access::readWrite}, {0xF5, Access::readWrite}, {0x83, Access::readOnly}, {0x8B, Access::readOnly},
        {0x30, Access::readOnly},  {0x31, Access::readOnly},  {0x32, Access::readOnly}, {0x02, Access::refused},
        {0xFB, Access::refused},   {0x43, Access::refused},   {0x63, Access::refused},  {0xCB, Access::refused},
        {0x8C, Access::refused},   {0x00, Access::refused},
    };
    // Only 0x03 and 0xF5, the two bytes this engine writes, are read-write. The dBase memo and
    // Visual FoxPro bytes are read-only, and FoxBASE, the SQL variants and unlisted bytes such as
    // 0x8C and 0x00 are refused.
    for (const Case& c : cases) EXPECT_EQ(describeVersion(c.version).access, c.access) << int(c.version);
}

}  // namespace
}  // namespace xbase::dbf
