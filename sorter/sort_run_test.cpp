/*
 * Tests SortRun, which walks the TIC area's file list and cleans it against the files on disk. The
 * walk moves each file whose description carries an undefined-tick-area marker into that area's
 * directory and list, and each target list is sorted once. Each test builds a BBS tree in a
 * temporary directory through the SorterWorld fixture (putFile, bbs.writeList), runs a sort with
 * runOnce or drives SortRun directly through open, run and close, then checks the files, the list
 * records and the transcript. In namesOf output a record shows as "type:name", where type 1 is a
 * file entry and type 2 a continuation line of the entry before it. Some tests wrap the file
 * services or edit tables by hand to make a step fail.
 */
#include "sorter/sort_run.h"

#include <sys/stat.h>

#include <algorithm>

#include "errors/error.h"
#include "sorter/file_list.h"
#include "testing/file_service_doubles.h"
#include "sorter/placement.h"
#include "sorter/placement_journal.h"
#include "sorter/bbs_paths.h"
#include "testing/sorter_test_world.h"

using Lines = std::vector<std::string>;

// The marker is matched in any letter case and must begin at index 45 or later. The name after it
// is returned as written: the exact spelling FILEBONE and an empty name give no area, while
// Filebone passes.
TEST(TickAreaOf, FindsTheMarkerFromPosition45On)
{
    // 45 padding characters put the marker's first letter at index 45, the earliest that counts.
    const std::string pad45(45, 'x');
    struct Case { std::string description; std::optional<std::string> tickArea; } cases[] = {
        {pad45 + "Undefined Tick Area: UTILS", "UTILS"},
        {std::string(44, 'x') + "Undefined Tick Area: UTILS", std::nullopt},   // starts at 44
        {pad45 + "undefined tick AREA: MixedCase", "MixedCase"},
        {pad45 + "Undefined Tick Area: FILEBONE", std::nullopt},
        {pad45 + "Undefined Tick Area: Filebone", "Filebone"},
        {std::string(50, 'y') + "Undefined Tick Area: LATE", "LATE"},
        {pad45 + "Undefined Tick Area:", std::nullopt},
        {"short", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortRun::tickAreaOf(c.description), c.tickArea) << c.description;
}

using SortRunTest = SorterWorld;

// B.ZIP is marked for "utils" in lower case and still reaches UTILS; its second description line
// travels with it as a continuation record. KEEP.TXT carries no marker and stays. The sorted UTILS
// list keeps the type-0 header line on top and moves C.ZIP together with its continuation line
// "sea 2" behind B.ZIP.
TEST_F(SortRunTest, PlacesMarkedFilesWithTheirLinesAndSortsTheTargetList)
{
    putFile("TIC/B.ZIP", 2048);
    putFile("TIC/KEEP.TXT", 10);
    putFile("UTILS/A.ZIP", 10);
    putFile("UTILS/C.ZIP", 10);
    // Each list entry gives type, name, size, date, description lines and download count, as the
    // readList fields checked below show.
    bbs.writeList(ticList, {{1, "B.ZIP", 2, "20240315", {BbsBuilder::markedDescription("Bee", "utils"), "more bee"}, 0},
                            {1, "KEEP.TXT", 1, "20240315", {"not marked"}, 0}});
    bbs.writeList(utilsList, {{0, "", 0, "", {"== Utilities =="}, 0},
                              {1, "C.ZIP", 1, "20240315", {"Sea", "sea 2"}, 3},
                              {1, "A.ZIP", 1, "20240315", {"Ay"}, 1}});
    runOnce(settings, prompt);

    EXPECT_TRUE(exists("UTILS/B.ZIP"));
    EXPECT_FALSE(exists("TIC/B.ZIP"));
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:KEEP.TXT"}));
    EXPECT_EQ(namesOf(readList(utilsList)),
              (Lines{"0:", "1:A.ZIP", "1:B.ZIP", "2:more bee", "1:C.ZIP", "2:sea 2"}));
    // The first five transcript lines are a blank line and the cleaning heading for the TIC list,
    // its disk and the scan; entries follow.
    const Lines lines = transcriptLines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1].rfind("AUTO-CLEANING: ", 0), 0u);
    EXPECT_EQ(lines[2], "  Directory: TICFILES - FE000001.$$$");
    EXPECT_EQ(lines[3], "  Disk: main");
    EXPECT_EQ(lines[4], "  Scanning directory...");
    // The name is left-justified in 13 columns: "B.ZIP" takes 5 and is followed by 8 spaces before
    // "- utils".
    EXPECT_EQ(lines[5], "B.ZIP        - utils");
    EXPECT_EQ(lines[6], "  Moving: B.ZIP to " + dirPath("UTILS"));
    // A skipped name is padded to 12 columns: "KEEP.TXT" takes 8 and is followed by 4 spaces.
    EXPECT_EQ(lines[7], "  SKIPPING: KEEP.TXT    ");
    EXPECT_EQ(lines.back(), "Sorting: " + bbs.home() + "DIRFILES\\2\\FE000002.$$$");
    EXPECT_FALSE(std::filesystem::exists(bbs.listHostPath("FE000002.$$$")));
    EXPECT_FALSE(std::filesystem::exists(bbs.listHostPath("FE000002.SRT")));
    EXPECT_FALSE(std::filesystem::exists(bbs.listHostPath("FE000001.$$$")));
}

// Four files go to two areas, and UTILS is named in two letter cases. The expected "Sorting" lines
// show each list sorted once, GAMES (list 3) first because G1.ZIP is its first entry in the walk.
TEST_F(SortRunTest, EachAreaIsSortedOnceInTheOrderItFirstReceivedAFile)
{
    const std::string gamesList = bbs.addArea("GAMES", "MAIN", dirPath("GAMES"), 3, "Games", tmp / "BBS/GAMES");
    struct File { const char* name; const char* area; } files[] = {
        {"G1.ZIP", "GAMES"}, {"U3.ZIP", "UTILS"}, {"U1.ZIP", "utils"}, {"U2.ZIP", "UTILS"}};
    std::vector<ListEntry> entries;
    for (const File& f : files) {
        putFile(std::string("TIC/") + f.name, 10);
        entries.push_back({1, f.name, 1, "20240315", {BbsBuilder::markedDescription(f.name, f.area)}, 0});
    }
    bbs.writeList(ticList, entries);
    runOnce(settings, prompt);

    Lines sorting;
    for (const std::string& line : transcriptLines())
        if (line.rfind("Sorting: ", 0) == 0)
            sorting.push_back(line);
    // GAMES first, although its tick-area record comes after UTILS's.
    EXPECT_EQ(sorting, (Lines{"Sorting: " + bbs.home() + "DIRFILES\\3\\FE000003.$$$",
                              "Sorting: " + bbs.home() + "DIRFILES\\2\\FE000002.$$$"}));
    EXPECT_EQ(transcriptLines().back(), sorting.back());
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:U1.ZIP", "1:U2.ZIP", "1:U3.ZIP"}));
    EXPECT_EQ(namesOf(readList(gamesList)), (Lines{"1:G1.ZIP"}));
}

// The existing B.ZIP entry is overwritten in place. Its three old continuation lines give way to
// the one new line, the download count goes from 7 to 0, the size becomes 3 for 3000 bytes, and
// the date is taken from the TIC entry.
TEST_F(SortRunTest, OverwritesAnExistingEntryInPlace)
{
    putFile("TIC/B.ZIP", 3000);
    putFile("UTILS/B.ZIP", 10);
    bbs.writeList(ticList, {{1, "B.ZIP", 3, "20240315", {BbsBuilder::markedDescription("New bee", "UTILS"), "new 2"}, 0}});
    bbs.writeList(utilsList, {{1, "B.ZIP", 1, "19990101", {"Old bee", "old 2", "old 3", "old 4"}, 7},
                              {1, "b.zip", 1, "19990101", {"other case"}, 0},
                              {1, "C.ZIP", 1, "19990101", {"Sea"}, 0}});
    runOnce(settings, prompt);

    EXPECT_TRUE(transcriptHas("  B.ZIP already exists - overwriting description."));
    const auto records = readList(utilsList);
    // The lower-case "b.zip" entry is a separate entry, left untouched, and sorts after C.ZIP, as
    // byte order puts lower case after upper case.
    EXPECT_EQ(namesOf(records), (Lines{"1:B.ZIP", "2:new 2", "1:C.ZIP", "1:b.zip"}));
    EXPECT_EQ(records[0].downloads, 0);
    EXPECT_EQ(records[0].size, 3);
    EXPECT_EQ(records[0].storedDate, "20240315");
    EXPECT_EQ(std::filesystem::file_size(tmp / "BBS/UTILS/B.ZIP"), 3000u);
}

// The new description has two continuation lines where the old one had none. They must land right
// after B.ZIP, ahead of C.ZIP, and not at the end of the list.
TEST_F(SortRunTest, OverwriteInsertsContinuationLinesAheadOfTheNextEntry)
{
    putFile("TIC/B.ZIP", 10);
    bbs.writeList(ticList, {{1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("B", "UTILS"), "n2", "n3"}, 0}});
    bbs.writeList(utilsList, {{1, "B.ZIP", 1, "19990101", {"old"}, 7}, {1, "C.ZIP", 1, "19990101", {"Sea"}, 0}});
    runOnce(settings, prompt);
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:B.ZIP", "2:n2", "2:n3", "1:C.ZIP"}));
}

TEST_F(SortRunTest, CleaningCorrectsReportsAndNeverDeletesAFileItMissed)
{
    putFile("TIC/NOTES", 10);               // listed as NOTES: only NOTES. would match it
    putFile("TIC/DUP.ZIP", 10);             // listed twice
    putFile("TIC/size.zip", 10240, 2024, 3, 15);
    putFile("TIC/EXTRA.ZIP", 10241);        // not listed
    putFile("TIC/.hidden", 10);
    bbs.writeList(ticList, {{1, "GONE.ZIP", 1, "20240315", {"gone", "gone 2"}, 0},
                            {1, "NOTES", 1, "20240315", {"notes"}, 0},
                            {1, "DUP.ZIP", 1, "20240315", {"first"}, 0},
                            {1, "DUP.ZIP", 1, "20240315", {"second"}, 0},
                            {1, "SIZE.ZIP", 9, "19240315", {"size"}, 0}});
    runOnce(settings, prompt);

    EXPECT_TRUE(transcriptHas("    GONE.ZIP not found."));
    EXPECT_TRUE(transcriptHas("    NOTES not found."));
    EXPECT_TRUE(transcriptHas("    DUP.ZIP not found."));
    // The "Actual" line is indented one column past "Listed", so its indent grows with the name:
    // 16 spaces for SIZE.ZIP here, 15 for OLD.ZIP below.
    EXPECT_TRUE(transcriptHas("    SIZE.ZIP:  Listed Size: 9"));
    EXPECT_TRUE(transcriptHas("                Actual Size: 10"));
    EXPECT_FALSE(transcriptHas("    SIZE.ZIP:  Listed Date: 03/15/24"));   // same MM/DD/YY, other century
    // The files whose entries were dropped are all still there.
    EXPECT_TRUE(exists("TIC/NOTES"));
    EXPECT_TRUE(exists("TIC/DUP.ZIP"));
    EXPECT_TRUE(exists("TIC/EXTRA.ZIP"));
    const auto records = readList(ticList);
    EXPECT_EQ(namesOf(records), (Lines{"1:DUP.ZIP", "1:SIZE.ZIP"}));
    EXPECT_EQ(records[1].size, 10);
    // The listed 19240315 shows as 03/15/24, the same as the file's date, so no date correction is
    // made and the stored century stays as listed.
    EXPECT_EQ(records[1].storedDate, "19240315");
}

// The listed date 19950101 differs from the file's 2024-03-15. It is reported in MM/DD/YY form and
// replaced with 20240315, the four-digit year taken from the file.
TEST_F(SortRunTest, ACorrectedDateKeepsTheFilesCentury)
{
    putFile("TIC/OLD.ZIP", 10, 2024, 3, 15);
    bbs.writeList(ticList, {{1, "OLD.ZIP", 1, "19950101", {"old"}, 0}});
    runOnce(settings, prompt);
    EXPECT_TRUE(transcriptHas("    OLD.ZIP:  Listed Date: 01/01/95"));
    EXPECT_TRUE(transcriptHas("               Actual Date: 03/15/24"));
    EXPECT_EQ(readList(ticList)[0].storedDate, "20240315");
}

// The record current after open, OLD.ZIP's entry, is marked deleted before the run. The test
// expects its file removed all the same, and neither the entry nor its continuation line survives.
TEST_F(SortRunTest, HostDeletedEntriesStillTakeTheirFiles)
{
    putFile("TIC/OLD.ZIP", 10);
    bbs.writeList(ticList, {{1, "OLD.ZIP", 1, "20240315", {"old", "old 2"}, 0}, {1, "KEEP.ZIP", 1, "20240315", {"k"}, 0}});
    putFile("TIC/KEEP.ZIP", 10);
    {
        Database list(bbs.listHostPath(ticList));
        list.open();
        list.deleteRecord();
        list.close();
    }
    runOnce(settings, prompt);
    EXPECT_FALSE(exists("TIC/OLD.ZIP"));
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:KEEP.ZIP"}));
}

// Names match ignoring case: once B.ZIP has moved, the TIC list's purge must not find b.zip under its
// name and delete it.
TEST_F(SortRunTest, APlacedEntryTakesNoOtherFileOfItsNameWithIt)
{
    // The second pass puts an older 5-byte UTILS/B.ZIP in the way. In both passes only the 10-byte
    // TIC B.ZIP ends up in UTILS, the 20-byte TIC b.zip survives, and the UTILS list holds one
    // B.ZIP.
    for (const bool targetHasTheFile : {false, true}) {   // moved, or copied and the source deleted
        if (targetHasTheFile)
            putFile("UTILS/B.ZIP", 5);
        putFile("TIC/B.ZIP", 10);
        putFile("TIC/b.zip", 20);
        bbs.writeList(ticList, {{1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "UTILS")}, 0}});
        runOnce(settings, prompt);
        EXPECT_EQ(std::filesystem::file_size(tmp / "BBS/UTILS/B.ZIP"), 10u) << targetHasTheFile;
        EXPECT_FALSE(std::filesystem::exists(tmp / "BBS/TIC/B.ZIP")) << targetHasTheFile;
        ASSERT_TRUE(std::filesystem::exists(tmp / "BBS/TIC/b.zip")) << targetHasTheFile;
        EXPECT_EQ(std::filesystem::file_size(tmp / "BBS/TIC/b.zip"), 20u);
        EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:B.ZIP"}));
        // Removing b.zip lets the next pass start from the same TIC contents.
        std::filesystem::remove(tmp / "BBS/TIC/b.zip");
    }
}

// GONE.ZIP's placement fails because it has no file to copy, yet B.ZIP after it is still placed.
// The TIC list ends empty because the cleaning drops the GONE.ZIP entry as not found.
TEST_F(SortRunTest, AFailedPlacementIsReportedAndTheWalkGoesOn)
{
    putFile("TIC/B.ZIP", 10);
    bbs.writeList(ticList, {{1, "GONE.ZIP", 1, "20240315", {BbsBuilder::markedDescription("g", "UTILS")}, 0},
                            {1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "UTILS")}, 0}});
    runOnce(settings, prompt);
    EXPECT_TRUE(transcriptHas("ERROR: Cannot copy to file: " + dirPath("UTILS") + "GONE.ZIP"));
    EXPECT_TRUE(exists("UTILS/B.ZIP"));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:B.ZIP"}));
    EXPECT_TRUE(readList(ticList).empty());
}

TEST_F(SortRunTest, NamesFromOutsideNeverReachOutsideTheirDirectories)
{
    putFile("EVIL.ZIP", 10);                // beside the TIC directory
    // Each filebone line reads AREA, the area name, a number, "!" and the area's description.
    tmp.write("BBS/TIC/filebone.na", "AREA ..\\OUT 0 ! escape\nAREA OK 0 ! fine\n");
    bbs.writeList(ticList, {{1, "..\\EVIL.ZIP", 1, "20240315", {BbsBuilder::markedDescription("e", "UTILS")}, 0},
                            {1, "X.ZIP", 1, "20240315", {BbsBuilder::markedDescription("x", "..\\OUT")}, 0}});
    putFile("TIC/X.ZIP", 10);
    runOnce(settings, prompt);

    EXPECT_TRUE(transcriptHas("  REFUSED: \"..\\EVIL.ZIP\" is not a plain file name; the entry stays in the TIC area."));
    EXPECT_TRUE(transcriptHas("  REFUSED: tick area name \"..\\OUT\" is not a plain directory name; the entry stays in the TIC area."));
    EXPECT_TRUE(exists("EVIL.ZIP"));
    EXPECT_FALSE(exists("UTILS/EVIL.ZIP"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "OUT"));
    EXPECT_TRUE(exists("TIC/X.ZIP"));
    EXPECT_EQ(highDir(), 2);
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:X.ZIP"}));   // ..\EVIL.ZIP was not found in TIC
}

// The first file for NEWAREA checks filebone.no and creates the directory and list FE000003.DBF,
// raising HIGHDIR from 2 to 3. The second file finds the area already known and is moved without
// another check. The description is stored with its trailing spaces stripped.
TEST_F(SortRunTest, CreatesANewAreaFromTheFileboneListOnce)
{
    putFile("TIC/N1.ZIP", 10);
    putFile("TIC/N2.ZIP", 10);
    tmp.write("BBS/TIC/filebone.no", "AREA NEWAREA 0 ! Brand new things  \n");
    bbs.writeList(ticList, {{1, "N1.ZIP", 1, "20240315", {BbsBuilder::markedDescription("n1", "NEWAREA")}, 0},
                            {1, "N2.ZIP", 1, "20240315", {BbsBuilder::markedDescription("n2", "NEWAREA")}, 0}});
    runOnce(settings, prompt);

    const Lines lines = transcriptLines();
    const Lines expected{"N1.ZIP       - NEWAREA",
                         "  Checking filebone.no for NEWAREA",
                         "*NEW AREA*  NEWAREA",
                         "  Creating: " + BbsBuilder::os2Path(tmp / "BBS/NEWAREA"),
                         "  Creating: " + bbs.home() + "DIRFILES\\3\\FE000003.DBF",
                         "  Moving: N1.ZIP to " + dirPath("NEWAREA"),
                         "N2.ZIP       - NEWAREA",
                         "  Moving: N2.ZIP to " + dirPath("NEWAREA"),
                         "Sorting: " + bbs.home() + "DIRFILES\\3\\FE000003.$$$"};
    // Only the last nine transcript lines are compared, so the cleaning heading does not matter
    // here.
    EXPECT_EQ(Lines(lines.end() - expected.size(), lines.end()), expected);
    EXPECT_EQ(highDir(), 3);
    EXPECT_TRUE(exists("NEWAREA/N1.ZIP"));
    EXPECT_EQ(namesOf(readList("FE000003.DBF")), (Lines{"1:N1.ZIP", "1:N2.ZIP"}));

    Database areas(bbs.home() + "AREAS\\TICFILES");
    areas.open();
    std::vector<std::string> descriptions;
    for (areas.top(); !areas.eof(); areas.skip()) {
        std::string d;
        areas.field("DIRDESC").get(d, StripMode::both);
        descriptions.push_back(d);
        if (d == "Brand new things") {
            EXPECT_EQ(areas.field("SECURITY").asLong(), 10);   // inherited from the TIC area's record
            std::string path;
            areas.field("DIRPATH").get(path, StripMode::both);
            EXPECT_EQ(path, dirPath("NEWAREA"));
        }
    }
    areas.close();
    EXPECT_EQ(descriptions, (Lines{"Brand new things", "Files from TIC echoes", "Utilities"}));
}

// At HIGHDIR 999999 no six-digit number is left for a new list, so the area is refused and HIGHDIR
// is unchanged.
TEST_F(SortRunTest, RefusesNewAreasWhenNoNumberIsLeftOrTheListExists)
{
    putFile("TIC/N1.ZIP", 10);
    tmp.write("BBS/TIC/filebone.na", "AREA NEWAREA 0 ! New\n");
    bbs.writeList(ticList, {{1, "N1.ZIP", 1, "20240315", {BbsBuilder::markedDescription("n1", "NEWAREA")}, 0}});
    bbs.setHighDir(999999);
    runOnce(settings, prompt);
    EXPECT_TRUE(transcriptHas("  REFUSED: no directory number left after HIGHDIR 999999; the entry stays in the TIC area."));
    EXPECT_EQ(highDir(), 999999);
    EXPECT_TRUE(exists("TIC/N1.ZIP"));

    // From HIGHDIR 1 the next number would be 2, whose list already exists, so the area is refused
    // rather than taking over that list.
    bbs.setHighDir(1);   // FE000002.DBF is the UTILS list
    runOnce(settings, prompt);
    EXPECT_TRUE(transcriptHas("  REFUSED: " + bbs.home() +
                              "DIRFILES\\2\\FE000002.DBF exists already (HIGHDIR 1 is behind); the entry stays in the TIC area."));
    EXPECT_EQ(highDir(), 1);
    // The directory comes before the number: it stays, empty, and a later run uses it as it is.
    EXPECT_TRUE(exists("NEWAREA"));
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:N1.ZIP"}));
}

// Renaming the current _TNAMES record leaves no DEFAULT record, and open must throw with this
// exact message.
TEST_F(SortRunTest, MissingDefaultRecordFailsOpen)
{
    Database tickAreas(bbs.home() + "CTL\\_TNAMES");
    tickAreas.open();
    tickAreas.field("TICKAREA").assign("NOTDEFAULT");
    tickAreas.close();
    SortRun run(settings, prompt);
    try {
        run.open();
        FAIL() << "open succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Cannot sort TICs, no \"DEFAULT\" TIC area.");
    }
}

// The area names the disk NODISK, which the disk table lacks. The error is reported for this
// placement alone, and the file and its entry stay in the TIC area.
TEST_F(SortRunTest, AnUnknownDiskFailsThatPlacementOnly)
{
    putFile("TIC/B.ZIP", 10);
    bbs.addArea("LOST", "NODISK", dirPath("LOST"), 7, "Lost");
    bbs.writeList(ticList, {{1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "LOST")}, 0}});
    runOnce(settings, prompt);
    EXPECT_TRUE(transcriptHas("ERROR: NODISK: diskname not found in _DNAMES.DBF"));
    EXPECT_TRUE(exists("TIC/B.ZIP"));
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:B.ZIP"}));
}

class NarrowTickAreaWorld : public SorterWorld {
protected:
    // The fixture is built with a TICKAREA field 8 characters wide.
    NarrowTickAreaWorld() : SorterWorld(8) {}
};

// Only an area that a filebone list describes would be created, so only such a name is refused.
TEST_F(NarrowTickAreaWorld, RefusesATickAreaNameLongerThanTheField)
{
    putFile("TIC/L.ZIP", 10);
    tmp.write("BBS/TIC/filebone.na", "AREA LONGNAME9 0 ! Too long\n");
    struct Case { const char* name; Lines expected; } cases[] = {
        {"LONGNAME9", {"L.ZIP        - LONGNAME9", "  Checking filebone.na for LONGNAME9",
                       "  REFUSED: tick area name LONGNAME9 is longer than the 8 characters of TICKAREA; "
                       "the entry stays in the TIC area."}},
        {"UNLISTED9", {"L.ZIP        - UNLISTED9", "  Checking filebone.na for UNLISTED9"}},
    };
    // Both names are 9 characters long. LONGNAME9 is in filebone.na and is refused for its length;
    // UNLISTED9 is not listed, so after the check nothing more happens. In both cases the file
    // stays and HIGHDIR stays at 2.
    for (const Case& c : cases) {
        transcript.str("");
        bbs.writeList(ticList, {{1, "L.ZIP", 1, "20240315", {BbsBuilder::markedDescription("l", c.name)}, 0}});
        runOnce(settings, prompt);
        const Lines lines = transcriptLines();
        // Lines from index 5 on skip the five lines of the cleaning heading.
        EXPECT_EQ(Lines(lines.begin() + 5, lines.end()), c.expected) << c.name;
        EXPECT_EQ(highDir(), 2);
        EXPECT_TRUE(exists("TIC/L.ZIP"));
        EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:L.ZIP"})) << c.name;
    }
}

// The area's DIRPATH is the TIC directory itself. The move is refused with an error, and the
// 10-byte file and its entry are left as they were.
TEST_F(SortRunTest, AnAreaWhoseDirectoryIsTheTicDirectoryKeepsTheFile)
{
    putFile("TIC/B.ZIP", 10);
    bbs.addArea("SELF", "MAIN", dirPath("TIC"), 9, "Itself");
    bbs.writeList(ticList, {{1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "SELF")}, 0}});
    runOnce(settings, prompt);
    EXPECT_TRUE(transcriptHas("ERROR: Cannot move a file onto itself: " + dirPath("TIC") + "B.ZIP"));
    EXPECT_EQ(std::filesystem::file_size(tmp / "BBS/TIC/B.ZIP"), 10u);
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:B.ZIP"}));
}

// Such an area must not make the run wait for its own lock on the TIC list's working copy (for ever).
TEST_F(SortRunTest, AnAreaSharingTheTicListKeepsTheFile)
{
    // ALIAS uses list number 1, the TIC list, but points at the UTILS directory. Both DEFAULT and
    // alias must be refused before any file moves, and the entry keeps its continuation line "b2".
    bbs.addArea("ALIAS", "MAIN", dirPath("UTILS"), 1, "Shares the TIC list");
    for (const char* tickArea : {"DEFAULT", "alias"}) {
        putFile("TIC/B.ZIP", 10);
        bbs.writeList(ticList, {{1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", tickArea), "b2"}, 0}});
        runOnce(settings, prompt);
        EXPECT_TRUE(transcriptHas("ERROR: Cannot move a file into the TIC area's own list: " + bbs.home() +
                                  "DIRFILES\\1\\FE000001.DBF"))
            << tickArea;
        EXPECT_TRUE(exists("TIC/B.ZIP")) << tickArea;
        EXPECT_FALSE(exists("UTILS/B.ZIP")) << tickArea;
        EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:B.ZIP", "2:b2"})) << tickArea;
    }
}

// A size of 12000 KB has five digits and is stored as 9999, with a report. HUGE.ISO has no entry
// and only sits in the directory.
TEST_F(SortRunTest, SizesBeyondFourDigitsAreListedAsTheLargestThatFits)
{
    const std::string big = putFile("TIC/BIG.ISO", 0);
    // resize_file makes a sparse file, so 12,000 KB of size takes almost no disk space.
    std::filesystem::resize_file(big, 12000ull * 1024);   // sparse: 12,000 KB
    putFile("TIC/HUGE.ISO", 0);
    std::filesystem::resize_file(tmp / "BBS/TIC/HUGE.ISO", 20000ull * 1024);
    bbs.writeList(ticList, {{1, "BIG.ISO", 9, "20240315", {"big"}, 0}});
    runOnce(settings, prompt);
    EXPECT_TRUE(transcriptHas("    BIG.ISO:  Listed Size: 9"));
    EXPECT_TRUE(transcriptHas("               Actual Size: 12000"));
    EXPECT_TRUE(transcriptHas("    BIG.ISO: 12000 KB do not fit SIZE; listed as 9999."));
    EXPECT_EQ(readList(ticList)[0].size, 9999);
}

// The DIRFILE "..\X.DBF" does not follow the FE000001.DBF pattern. Only this placement fails, and
// B.ZIP stays in TIC.
TEST_F(SortRunTest, ATargetWithAMalformedListNameFailsThatPlacementOnly)
{
    putFile("TIC/B.ZIP", 10);
    Database tickAreas(bbs.home() + "CTL\\_TNAMES");
    tickAreas.open();
    tickAreas.appendBlank();
    tickAreas.field("TICKAREA").assign("ODD");
    tickAreas.field("DISKNAME").assign("MAIN");
    tickAreas.field("DIRPATH").assign(dirPath("UTILS"));
    tickAreas.field("DIRFILE").assign("..\\X.DBF");
    tickAreas.close();
    bbs.writeList(ticList, {{1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "ODD")}, 0}});
    runOnce(settings, prompt);
    EXPECT_TRUE(transcriptHas("ERROR: ODD: DIRFILE \"..\\X.DBF\" is not a file list name like FE000001.DBF"));
    EXPECT_TRUE(exists("TIC/B.ZIP"));
}

// The disk's status fields decide nothing, but a disk table must still carry all five.
TEST_F(SortRunTest, ADiskTableWithoutItsStatusFieldsIsRefused)
{
    // The table is created with just DISKNAME and DRIVELETTE, and open must report ONLINE as the
    // missing field.
    Database disks(::bbs::diskTable(bbs.home()));
    disks.addField("DISKNAME", 'C', 10, 0);
    disks.addField("DRIVELETTE", 'C', 1, 0);
    disks.create();
    disks.appendBlank();
    disks.field("DISKNAME").assign("MAIN");
    disks.close();
    SortRun run(settings, prompt);
    try {
        run.open();
        FAIL() << "open succeeded";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), ::bbs::diskTable(bbs.home()) + ".DBF: field ONLINE is missing.");
    }
}

TEST_F(SortRunTest, TheSummaryCountsEveryKindOfEntryAndEndsTheTranscript)
{
    // A placement, a new area (placed too), a refusal, a failure and an area nobody knows.
    // Files whose entries the cleaning deletes (missing ones) count where the walk handled them, but are
    // not left in the TIC area.
    tmp.write("BBS/TIC/filebone.na", "AREA NEWAREA 0 ! New things\nAREA ..\\OUT 0 ! escape\n");
    for (const char* name : {"A.ZIP", "N.ZIP", "R.ZIP", "D.ZIP", "U.ZIP", "KEEP.ZIP"})
        putFile(std::string("TIC/") + name, 10);
    bbs.writeList(ticList, {{1, "A.ZIP", 1, "20240315", {BbsBuilder::markedDescription("a", "UTILS")}, 0},
                            {1, "N.ZIP", 1, "20240315", {BbsBuilder::markedDescription("n", "NEWAREA")}, 0},
                            {1, "R.ZIP", 1, "20240315", {BbsBuilder::markedDescription("r", "..\\OUT")}, 0},
                            {1, "D.ZIP", 1, "20240315", {BbsBuilder::markedDescription("d", "DEFAULT")}, 0},
                            {1, "U.ZIP", 1, "20240315", {BbsBuilder::markedDescription("u", "NOWHERE")}, 0},
                            {1, "GONE.ZIP", 1, "20240315", {BbsBuilder::markedDescription("g", "UTILS")}, 0},
                            {1, "KEEP.ZIP", 1, "20240315", {"not marked"}, 0}});
    // Worked counts: A and N are placed (2), N is also the one new area, R is refused, and D
    // (whose DEFAULT area shares the TIC list) and GONE fail (2). R, D and U stay in the TIC area
    // (3); KEEP.ZIP is unmarked and not counted.
    runOnce(settings, prompt);
    const Lines all = allTranscriptLines();
    // The elapsed seconds vary, so the regex replaces them with "<S>" before comparing.
    EXPECT_EQ(std::regex_replace(all.back(), std::regex(" [0-9]+\\.[0-9] s$"), " <S> s"),
              "Summary: 2 placed, 1 new areas, 1 refused, 2 failed, 3 left in the TIC area, <S> s");
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:R.ZIP", "1:D.ZIP", "1:U.ZIP", "1:KEEP.ZIP"}));
    EXPECT_EQ(summaryLines().size(), 1u);
}

// With AREAS\TICFILES.DBF gone, creating NEWAREA throws after A.ZIP has been placed, and B.ZIP is
// never reached. The summary must still end the transcript, counting 1 placed and 2 left (N and
// B).
TEST_F(SortRunTest, ARunThatAnErrorEndsStillEndsWithItsSummary)
{
    tmp.write("BBS/TIC/filebone.na", "AREA NEWAREA 0 ! New things\n");
    putFile("TIC/A.ZIP", 10);
    putFile("TIC/N.ZIP", 10);
    std::filesystem::remove(tmp / "BBS/AREAS/TICFILES.DBF");   // the file-area table new areas are added to
    bbs.writeList(ticList, {{1, "A.ZIP", 1, "20240315", {BbsBuilder::markedDescription("a", "UTILS")}, 0},
                            {1, "N.ZIP", 1, "20240315", {BbsBuilder::markedDescription("n", "NEWAREA")}, 0},
                            {1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "UTILS")}, 0}});
    putFile("TIC/B.ZIP", 10);
    EXPECT_THROW(runOnce(settings, prompt), Error);
    EXPECT_EQ(summaryLines(), (Lines{"Summary: 1 placed, 0 new areas, 0 refused, 0 failed, 2 left in the TIC area, <S> s"}));
    EXPECT_EQ(allTranscriptLines().back().rfind("Summary: ", 0), 0u);

    // An error in open() ends a sort that never began: no transcript at all.
    Database tickAreas(bbs.home() + "CTL\\_TNAMES");
    tickAreas.open();
    tickAreas.field("TICKAREA").assign("NOTDEFAULT");
    tickAreas.close();
    // Clearing the transcript makes the later check see only what the second run writes.
    transcript.str("");
    EXPECT_THROW(runOnce(settings, prompt), Error);
    EXPECT_TRUE(allTranscriptLines().empty());
}

// The stop check runs before each entry and answers true on its third call, so A and B are placed
// and C and D stay. The finished parts must look as after a normal run: the UTILS list sorted and
// the TIC list's working copy gone.
TEST_F(SortRunTest, AStopEndsTheWalkAfterTheFileInHandAndLeavesWhatAFinishedRunLeaves)
{
    std::vector<ListEntry> entries;
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}) {
        putFile(std::string("TIC/") + name, 10);
        entries.push_back({1, name, 1, "20240315", {BbsBuilder::markedDescription(name, "UTILS")}, 0});
    }
    bbs.writeList(ticList, entries);
    int asked = 0;
    {
        SortRun run(settings, prompt);
        // The counter shows how often the check was asked: three times, with no entry handled
        // after the stop.
        run.setStopCheck([&asked] { return ++asked > 2; });   // asked before each entry: two are handled
        run.open();
        run.run();
        EXPECT_TRUE(run.stopped());
        run.close();
    }
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(transcriptHas("STOPPED: the files not yet sorted stay in the TIC area."));
    EXPECT_EQ(summaryLines(), (Lines{"Summary: 2 placed, 0 new areas, 0 refused, 0 failed, 2 left in the TIC area, <S> s"}));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:A.ZIP", "1:B.ZIP"}));
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:C.ZIP", "1:D.ZIP"}));
    EXPECT_TRUE(exists("UTILS/B.ZIP") && exists("TIC/C.ZIP") && exists("TIC/D.ZIP"));
    EXPECT_FALSE(std::filesystem::exists(bbs.listHostPath("FE000001.$$$")));

    transcript.str("");
    runOnce(settings, prompt);   // the next run does the rest
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:A.ZIP", "1:B.ZIP", "1:C.ZIP", "1:D.ZIP"}));
    EXPECT_TRUE(readList(ticList).empty());
}

// A run that died after moving files and before putting their lists in place left its journal: the
// next run lists each file that is where the journal says it went, once, and leaves the rest.
TEST_F(SortRunTest, AJournalLeftByADeadRunIsReplayedBeforeTheWalk)
{
    putFile("TIC/MOVED.ZIP", 10);
    putFile("TIC/LISTED.ZIP", 20);
    putFile("TIC/STAYED.ZIP", 30);
    bbs.writeList(ticList, {{1, "MOVED.ZIP", 1, "20240315", {BbsBuilder::markedDescription("m", "UTILS"), "m2"}, 0},
                            {1, "LISTED.ZIP", 1, "20240315", {BbsBuilder::markedDescription("l", "UTILS")}, 0},
                            {1, "STAYED.ZIP", 1, "20240315", {BbsBuilder::markedDescription("s", "UTILS")}, 0}});
    bbs.writeList(utilsList, {{1, "LISTED.ZIP", 1, "20240315", {BbsBuilder::markedDescription("l", "UTILS")}, 7}});
    // What the dead run had done: three intents on the disk, two files moved, one of them listed
    // already (and its download count raised by the BBS since).
    {
        Database tic(bbs.listHostPath(ticList));
        tic.open();
        PlacementJournal journal(bbs.listHostPath("FE000001.JNL"));
        for (tic.top(); !tic.eof(); tic.skip()) {
            if (!isEntryType(tic, EntryType::file))
                continue;
            const TicEntry entry = readTicEntry(tic);
            const std::string file = (tmp / "BBS/TIC/") + entry.name;
            PlacementIntent intent;
            intent.fileName = entry.name;
            intent.sourceDirectory = dirPath("TIC");
            intent.targetDirectory = dirPath("UTILS");
            intent.listName = utilsList;
            intent.size = std::filesystem::file_size(file);
            // Each intent records the file's size and modification time as they were before the
            // hand-made moves.
            struct stat info {};
            ::stat(file.c_str(), &info);
            intent.modified = info.st_mtime;
            intent.listing = entry.images;
            journal.add(intent);
        }
        // makeDurable is called before the moves below, as a run would do before moving anything.
        journal.makeDurable();
        tic.close();
    }
    std::filesystem::rename(tmp / "BBS/TIC/MOVED.ZIP", tmp / "BBS/UTILS/MOVED.ZIP");
    std::filesystem::rename(tmp / "BBS/TIC/LISTED.ZIP", tmp / "BBS/UTILS/LISTED.ZIP");

    runOnce(settings, prompt);
    const Lines lines = transcriptLines();
    // The REPLAYED line comes right after the opening blank line, before the cleaning heading.
    EXPECT_EQ(lines[1], "REPLAYED: " + dirPath("UTILS") + "MOVED.ZIP listed in " + bbs.home() + "DIRFILES\\2\\FE000002.DBF");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("REPLAYED", 0) == 0; }), 1);
    // MOVED.ZIP's TIC entry is then removed by the cleaning, because its file is no longer in TIC.
    EXPECT_TRUE(transcriptHas("    MOVED.ZIP not found."));
    EXPECT_TRUE(exists("UTILS/STAYED.ZIP"));   // placed by this run's walk
    const auto utils = readList(utilsList);
    EXPECT_EQ(namesOf(utils), (Lines{"1:LISTED.ZIP", "1:MOVED.ZIP", "2:m2", "1:STAYED.ZIP"}));
    EXPECT_EQ(utils[0].downloads, 7);
    EXPECT_TRUE(readList(ticList).empty());
    EXPECT_FALSE(exists("DIRFILES/1/FE000001.JNL"));
}

// The retry dialogue comes once per area; giving up moves every file of that area back, an older file
// one of them replaced included, and keeps their entries in the TIC list.
TEST_F(SortRunTest, GivingUpAnAreasListMovesAllItsFilesBack)
{
    putFile("TIC/A.ZIP", 10);
    putFile("TIC/B.ZIP", 20);
    putFile("UTILS/B.ZIP", 5);   // an older B.ZIP, listed
    bbs.writeList(ticList, {{1, "A.ZIP", 1, "20240315", {BbsBuilder::markedDescription("a", "UTILS")}, 0},
                            {1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "UTILS")}, 0}});
    bbs.writeList(utilsList, {{1, "B.ZIP", 1, "20240315", {"old b"}, 3}});
    // Putting anything in place as FE000002.DBF fails with EBUSY; every other replace goes through
    // to the real services.
    struct RefusedListReplacement : ForwardingServices {
        using ForwardingServices::ForwardingServices;
        int replace(const std::string& from, const std::string& to) override
        {
            return to.find("FE000002.DBF") != std::string::npos ? EBUSY : ForwardingServices::replace(from, to);
        }
    } refused(fileServices());
    {
        // The wrapper is in effect only inside this scope, so the second run below works normally.
        ScopedFileServices scope(refused);
        runOnce(settings, prompt);
    }
    // One question for the UTILS list although two files went there. Giving up moves both back,
    // restores the older 5-byte UTILS/B.ZIP, leaves no .B.ZIP.OLD behind, and keeps both lists as
    // they were.
    EXPECT_EQ(prompt.questions.size(), 1u);
    EXPECT_TRUE(transcriptHas("  Moved back: " + dirPath("TIC") + "A.ZIP stays in the TIC area."));
    EXPECT_TRUE(transcriptHas("  Moved back: " + dirPath("TIC") + "B.ZIP stays in the TIC area."));
    EXPECT_EQ(std::filesystem::file_size(tmp / "BBS/TIC/B.ZIP"), 20u);
    EXPECT_EQ(std::filesystem::file_size(tmp / "BBS/UTILS/B.ZIP"), 5u);
    EXPECT_FALSE(exists("UTILS/A.ZIP"));
    EXPECT_FALSE(exists("UTILS/.B.ZIP.OLD"));
    EXPECT_EQ(namesOf(readList(ticList)), (Lines{"1:A.ZIP", "1:B.ZIP"}));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:B.ZIP"}));
    EXPECT_EQ(readList(utilsList)[0].description, "old b");

    runOnce(settings, prompt);   // nothing in the way now
    EXPECT_EQ(std::filesystem::file_size(tmp / "BBS/UTILS/B.ZIP"), 20u);
    EXPECT_FALSE(exists("UTILS/.B.ZIP.OLD"));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:A.ZIP", "1:B.ZIP"}));
    EXPECT_TRUE(readList(ticList).empty());
}

// An older program could leave a list only as its working copy (the list deleted, the rename refused).
TEST_F(SortRunTest, AWorkingCopyLeftWithoutItsListIsPutInPlaceFirst)
{
    bbs.writeList(utilsList, {{1, "A.ZIP", 1, "19950101", {"a"}, 0}});
    std::filesystem::rename(bbs.listHostPath(utilsList), bbs.listHostPath("FE000002.$$$"));
    putFile("TIC/B.ZIP", 10);
    bbs.writeList(ticList, {{1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "UTILS")}, 0}});
    runOnce(settings, prompt);
    const Lines lines = transcriptLines();
    EXPECT_EQ(lines.front().rfind("RESTORED: ", 0), 0u) << lines.front();
    EXPECT_EQ(namesOf(readList("FE000002.DBF")), (Lines{"1:A.ZIP", "1:B.ZIP"}));
    EXPECT_TRUE(exists("UTILS/B.ZIP"));
    EXPECT_FALSE(exists("DIRFILES/2/FE000002.$$$"));
}
