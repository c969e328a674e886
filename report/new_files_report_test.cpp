/*
 * Tests of the new-files report and its file. The first group builds ReportedArea lists by hand
 * and compares newFilesReport's output byte for byte, so each expected string also shows the
 * layout. The heading carries the run date as MM/DD/YY. Each area line is followed by a blank
 * line. A file line has the name padded to 12 columns, the size right-aligned in the next 11 and
 * then the date. Description lines are indented two blanks. The second group works on a real file
 * in a TemporaryDirectory through appendToReport, reportLength and cutReportTo.
 */
#include "report/new_files_report.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

#include "errors/error.h"
#include "testing/temporary_directory.h"

namespace {

using namespace std::chrono;

// Gives the heading's date: 2026-12-13 prints as "12/13/26".
constexpr year_month_day kRunDate{year{2026}, month{12}, day{13}};

// 76 characters plus the two-blank indent make 78 columns, the widest description line the layout
// allows.
std::string description76(char fill)
{
    return std::string(76, fill);
}

// Binary mode keeps every CR LF as written, so comparisons see the exact bytes.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Trailing blanks of stored fields are dropped, while leading blanks of a description line stay
// after the indent. A blank date leaves the date column out. isNew adds " (new area)", and an
// empty description line becomes an empty line rather than two blanks.
TEST(NewFilesReport, TwoAreasOneNewInRunOrderWithStoredBytes)
{
    const std::vector<ReportedArea> areas{
        {"NODELIST            ", "FidoNet nodelists                       ", false,
         {{"NODEDIFF.A47", 12345, "20261213",
           {"Weekly nodediff for zone 1                                                  ",
            "  indented second line \xB0\xB1\xB2                                            "}},
          {"README.TXT  ", 1023, "19991231", {}}}},
        {"NEWECHO", "New echo", true, {{"X.ZIP", 0, "        ", {"", "after an empty line"}}}},
    };
    EXPECT_EQ(newFilesReport(kRunDate, areas),
              "New files received 12/13/26\r\n"
              "\r\n"
              "Area NODELIST - FidoNet nodelists\r\n"
              "\r\n"
              "NODEDIFF.A47      12345  12/13/26\r\n"
              "  Weekly nodediff for zone 1\r\n"
              "    indented second line \xB0\xB1\xB2\r\n"
              "README.TXT         1023  12/31/99\r\n"
              "\r\n"
              "Area NEWECHO - New echo (new area)\r\n"
              "\r\n"
              "X.ZIP                 0\r\n"
              "\r\n"
              "  after an empty line\r\n"
              "\r\n");
}

// An empty list and an area holding no files both give "".
TEST(NewFilesReport, NothingPlacedGivesNoText)
{
    EXPECT_EQ(newFilesReport(kRunDate, {}), "");
    EXPECT_EQ(newFilesReport(kRunDate, {{"EMPTY", "No files", true, {}}}), "");
}

// The widest inputs at once: a 30-character tick area, a 60-character area description, a
// 12-character name, a 10-digit size that still fits the 11-column field, and two 76-character
// descriptions.
TEST(NewFilesReport, EveryLineFitsSeventyNineColumns)
{
    const std::vector<ReportedArea> areas{
        {std::string(30, 'T'), std::string(60, 'D'), true,
         {{"ABCDEFGH.ZIP", 4294967295ULL, "20261213", {description76('x'), description76('y')}}}},
    };
    const std::string text = newFilesReport(kRunDate, areas);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // Every line must end in CR LF. ASSERT stops the loop at the first line that does not, so
        // end is never npos below.
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        start = end + 2;
    }
    // The description that does not fit beside the area's name goes on a line of its own.
    EXPECT_NE(text.find("Area " + std::string(30, 'T') + " (new area)\r\n  " + std::string(60, 'D') + "\r\n"),
              std::string::npos);
}

// SEEN-BY matches in any case but only with its colon. " * Origin:" needs exactly one leading
// blank, and "---" counts even with text after it. The byte 0x01 counts only at the start of a
// line.
TEST(NewFilesReport, ControlLinesAreRecognised)
{
    const struct {
        std::string line;
        bool control;
    } cases[] = {
        {"\x01MSGID: 1:2/3 1234abcd", true},
        {"SEEN-BY: 1/2 3/4", true},
        {"seen-by: 1/2", true},
        {" * Origin: Somewhere (1:2/3)", true},
        {"---", true},
        {"--- Tosser 1.0", true},
        {"-- not a tearline", false},
        {"* Origin: no leading blank", false},
        {"  * Origin: two blanks", false},
        {"SEEN-BY", false},
        {"", false},
        {"Plain text \x01 inside", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readsAsControlLine(c.line), c.control) << c.line;
    }
}

// Outside text cannot forge a control line or a line break anywhere in the report: not in a
// description, nor in a file name, a tick-area name or an area description.
TEST(NewFilesReport, OutsideTextCannotForgeLines)
{
    // Every field carries CR, LF or NUL, and each becomes a blank. "---.ZIP" gets one extra blank
    // in front. The forged origin gets a third blank from the description indent, the case that no
    // longer matches. 0x01 lands mid-line after the blanks that replace CR LF.
    const std::vector<ReportedArea> areas{
        {"A\nSEEN-BY: 1/1", "desc\r--- x", false,
         {{"---.ZIP", 10, "20261213",
           {" * Origin: Fake (1:2/3)", "line\r\n\x01PATH: 1/1", std::string("nul\0byte", 8)}}}},
    };
    const std::string text = newFilesReport(kRunDate, areas);
    EXPECT_EQ(text,
              "New files received 12/13/26\r\n"
              "\r\n"
              "Area A SEEN-BY: 1/1 - desc --- x\r\n"
              "\r\n"
              " ---.ZIP              10  12/13/26\r\n"
              "   * Origin: Fake (1:2/3)\r\n"
              "  line  \x01PATH: 1/1\r\n"
              "  nul byte\r\n"
              "\r\n");
    // Whatever the expected text says, no line of the output may pass readsAsControlLine.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_FALSE(readsAsControlLine(text.substr(start, end - start)));
        start = end + 2;
    }
}

TEST(AppendToReport, CreatesThenAppends)
{
    TemporaryDirectory dir;
    const std::string path = dir / "new-files.txt";
    // The second call must add to the first text and not replace it.
    appendToReport(path, "first\r\n");
    appendToReport(path, "second\r\n");
    EXPECT_EQ(readAll(path), "first\r\nsecond\r\n");
}

// What a dead run appended after the length its successor knows of is cut away; nothing else is.
TEST(AppendToReport, CutBackToANotedLength)
{
    TemporaryDirectory dir;
    const std::string path = dir / "new-files.txt";
    // A missing file has length 0, and cutting it is a no-op that does not create it.
    EXPECT_EQ(reportLength(path), 0u);
    cutReportTo(path, 0);   // no file: nothing to cut
    appendToReport(path, "kept\r\n");
    const auto noted = reportLength(path);
    // Stands in for a partial report left by a run that died mid-append.
    appendToReport(path, "half a rep");
    cutReportTo(path, noted);
    EXPECT_EQ(readAll(path), "kept\r\n");
    // A length beyond the file's end leaves the file unchanged.
    cutReportTo(path, noted + 100);   // not longer: left alone
    EXPECT_EQ(readAll(path), "kept\r\n");
}

TEST(AppendToReport, RefusesWhatIsNotARegularFile)
{
    TemporaryDirectory dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(appendToReport(fifo, "x\r\n"), Error);   // no reader: refused, never waits
    EXPECT_THROW(appendToReport(dir.path(), "x\r\n"), Error);
    try {
        appendToReport(dir / "missing/report.txt", "x\r\n");
        FAIL() << "no error for a missing directory";
    } catch (const Error& error) {
        // The error must carry the path it failed on.
        EXPECT_NE(std::string(error.message()).find("missing/report.txt"), std::string::npos);
    }
}

}  // namespace
