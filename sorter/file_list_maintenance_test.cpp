/*
 * Tests the upkeep an AreaDirectory does on the UTILS file list: sorting it by DOSNAME, purging
 * entries the host marked deleted along with their files, replacing the list on close while
 * renames fail, and restoring a working copy left without its list on the next run. The
 * file-service doubles wrap the host's services through ForwardingServices, so each changes a
 * single operation, and are installed with ScopedFileServices for as long as they are in scope.
 * Each test writes a list, resolves the area through resolveUtils, runs one operation, and
 * compares the list read back through namesOf.
 */
#include <cerrno>

#include "data/platform/file_services.h"
#include "sorter/area_directory.h"
#include "testing/sorter_test_world.h"

using Lines = std::vector<std::string>;

namespace {

// The host's services, for a double to change one operation of.
class ForwardingServices : public FileServices {
public:
    // Holds only a reference, so the wrapped services must outlive this double.
    explicit ForwardingServices(FileServices& base) : base_(base) {}
    int exists(const std::string& p) override { return base_.exists(p); }
    int remove(const std::string& p) override { return base_.remove(p); }
    int rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
    int replace(const std::string& from, const std::string& to) override { return base_.replace(from, to); }
    int copy(const std::string& from, const std::string& to) override { return base_.copy(from, to); }
    int makeDirectory(const std::string& p) override { return base_.makeDirectory(p); }
    // The error of the search comes back through e, as the host reports it.
    std::unique_ptr<DirectorySearch> search(const std::string& d, const std::string& p, int& e) override
    {
        return base_.search(d, p, e);
    }

private:
    FileServices& base_;
};

// The first `failures` renames fail with EBUSY, as when the BBS holds a list open on a system that
// refuses that. Without an atomic replacement: a replacement removes the list, then renames.
class BusyRenames : public ForwardingServices {
public:
    BusyRenames(FileServices& base, int failures) : ForwardingServices(base), failures_(failures) {}
    // Counts failures_ down before failing: with 2, the first two renames return EBUSY and the
    // third reaches the host.
    int rename(const std::string& from, const std::string& to) override
    {
        if (failures_ > 0) {
            --failures_;
            return EBUSY;
        }
        return ForwardingServices::rename(from, to);
    }
    // Calls the base class's own replace rather than base_'s, so a replacement goes through this
    // double's remove and rename and meets its EBUSY failures.
    int replace(const std::string& from, const std::string& to) override { return FileServices::replace(from, to); }

private:
    int failures_;
};

// Removing a file whose name ends in `suffix` fails with EACCES.
class RefusedRemovals : public ForwardingServices {
public:
    RefusedRemovals(FileServices& base, std::string suffix) : ForwardingServices(base), suffix_(std::move(suffix)) {}
    int remove(const std::string& p) override
    {
        // A case-sensitive test of the path's end; for "U/DEL.ZIP" (9 characters) and ".ZIP" (4),
        // the comparison starts at 5, and a path shorter than the suffix is passed on.
        if (p.size() >= suffix_.size() && p.compare(p.size() - suffix_.size(), suffix_.size(), suffix_) == 0)
            return EACCES;
        return ForwardingServices::remove(p);
    }

private:
    std::string suffix_;
};

}  // namespace

class ListMaintenance : public SorterWorld {
protected:
    // Resolves the UTILS area: its list becomes a locked working copy.
    void resolveUtils(AreaDirectory& area)
    {
        Database tickAreas(bbs.home() + "CTL\\_TNAMES");
        tickAreas.open();
        tickAreas.top();
        // The test stops unless locate returns false; resolve is then handed the table as locate
        // left it.
        ASSERT_FALSE(tickAreas.locate("TICKAREA", "UTILS", CaseCompare::ignoreCase));
        area.resolve(tickAreas);
        tickAreas.close();
    }
};

TEST_F(ListMaintenance, SortKeepsTopHeadersAndOrphansAndMovesMiddleHeadersWithTheirEntry)
{
    // Two headers and an orphan line stand above the first entry, and the "middle" header stands
    // behind C.ZIP's line, so it should travel with C.ZIP.
    bbs.writeList(utilsList, {{0, "", 0, "", {"head 1"}, 0},
                              {0, "", 0, "", {"head 2"}, 0},
                              {2, "", 0, "", {"orphan"}, 0},
                              {1, "C.ZIP", 1, "19950101", {"c", "c2"}, 0},
                              {0, "", 0, "", {"middle"}, 0},
                              {1, "A.ZIP", 1, "19950101", {"a", "a2"}, 0},
                              {1, "B.ZIP", 1, "19950101", {"b", "b2"}, 0}});
    AreaDirectory area(settings, prompt);
    resolveUtils(area);
    area.sortList("DOSNAME");
    // The "middle" header ends last because it follows C.ZIP, which sorts last; its text is
    // checked at index 9 below.
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"0:", "0:", "2:orphan", "1:A.ZIP", "2:a2", "1:B.ZIP", "2:b2",
                                                   "1:C.ZIP", "2:c2", "0:"}));
    EXPECT_EQ(readList(utilsList)[9].description, "middle");
}

TEST_F(ListMaintenance, PurgeDropsDeletedEntriesAndUnlistedOnesWithTheRightFiles)
{
    putFile("UTILS/DEL.ZIP", 10);
    putFile("UTILS/FOUR.ZIP", 10);
    // FOUR.ZIP is an entry of type 4, which the purge takes out of the list while leaving its file
    // on disk.
    bbs.writeList(utilsList, {{1, "DEL.ZIP", 1, "19950101", {"d", "d2", "d3"}, 0},
                              {4, "FOUR.ZIP", 1, "19950101", {""}, 0},
                              {1, "KEEP.ZIP", 1, "19950101", {"k", "k2"}, 0}});
    {
        Database list(bbs.listHostPath(utilsList));
        list.open();
        // Right after open, the current record is the first one, DEL.ZIP's.
        list.deleteRecord();   // DEL.ZIP, deleted by the host
        list.close();
    }
    AreaDirectory area(settings, prompt);
    resolveUtils(area);
    // Closing is what purges: DEL.ZIP's entry and its two continuation lines go, and so does its
    // file.
    area.closeWithRetry();
    EXPECT_FALSE(exists("UTILS/DEL.ZIP"));
    EXPECT_TRUE(exists("UTILS/FOUR.ZIP"));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:KEEP.ZIP", "2:k2"}));
    // Nothing went wrong, so no retry question was asked.
    EXPECT_TRUE(prompt.questions.empty());
}

TEST_F(ListMaintenance, AFileThatCannotBeDeletedIsReportedOnceAndItsEntryStillGoes)
{
    putFile("UTILS/DEL.ZIP", 10);
    putFile("UTILS/DEL2.ZIP", 10);
    bbs.writeList(utilsList, {{1, "DEL.ZIP", 1, "19950101", {"d", "d2", "d3"}, 0},
                              {1, "DEL2.ZIP", 1, "19950101", {"e", "e2"}, 0},
                              {1, "KEEP.ZIP", 1, "19950101", {"k", "k2"}, 0}});
    {
        Database list(bbs.listHostPath(utilsList));
        list.open();
        // Each description line after the first takes its own record: DEL.ZIP with d2 and d3 fills
        // records 1 to 3, so DEL2.ZIP is record 4.
        for (int record : {1, 4}) {   // DEL.ZIP and DEL2.ZIP, deleted by the host
            list.go(record);
            list.deleteRecord();
        }
        list.close();
    }
    // Every removal of a ".ZIP" path fails with EACCES; KEEP.ZIP is never removed, so the refusal
    // touches only the two deleted entries.
    RefusedRemovals refused(fileServices(), ".ZIP");
    ScopedFileServices scope(refused);
    AreaDirectory area(settings, prompt);
    resolveUtils(area);
    area.closeWithRetry();
    // One line per refused file, in list order, and no second attempt is reported.
    EXPECT_EQ(transcriptLines(), (Lines{"Unable to delete file: " + dirPath("UTILS") + "DEL.ZIP",
                                        "Unable to delete file: " + dirPath("UTILS") + "DEL2.ZIP"}));
    EXPECT_TRUE(exists("UTILS/DEL.ZIP"));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:KEEP.ZIP", "2:k2"}));
}

TEST_F(ListMaintenance, CloseRetriesWhileTheListCannotBeReplacedAndGivingUpKeepsTheWorkingCopy)
{
    bbs.writeList(utilsList, {{1, "A.ZIP", 1, "19950101", {"a"}, 0}});
    {
        // Two failed renames against a prompt that always answers retry: the third attempt
        // succeeds.
        BusyRenames busy(fileServices(), 2);
        ScopedFileServices scope(busy);
        ScriptedRetryPrompt retrying(RetryPrompt::Answer::retry);
        AreaDirectory area(settings, retrying);
        resolveUtils(area);
        area.closeWithRetry();
        EXPECT_EQ(retrying.questions.size(), 2u);
        // The question names the list and carries strerror's text for EBUSY.
        EXPECT_EQ(retrying.questions[0], bbs.home() + "DIRFILES\\2\\FE000002.DBF: Device or resource busy");
    }
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:A.ZIP"}));
    // After a successful close the working copy is gone.
    EXPECT_FALSE(std::filesystem::exists(bbs.listHostPath("FE000002.$$$")));

    BusyRenames busy(fileServices(), 1);
    ScopedFileServices scope(busy);
    // The fixture's prompt gives up at the first question, so the one failed rename ends the
    // close.
    AreaDirectory area(settings, prompt);   // gives up at once
    resolveUtils(area);
    area.closeWithRetry();
    EXPECT_EQ(prompt.questions.size(), 1u);
    // The list was deleted before the rename failed: the working copy is what is left.
    EXPECT_FALSE(std::filesystem::exists(bbs.listHostPath("FE000002.DBF")));
    EXPECT_TRUE(std::filesystem::exists(bbs.listHostPath("FE000002.$$$")));
}

TEST_F(ListMaintenance, SortsListsOfMoreThan9999Records)
{
    std::vector<ListEntry> entries;
    // 10500 entries written in descending order, so every one must move; "%06d" makes all names
    // the same width, and F010000.ZIP must land at index 9999.
    for (int i = 10500; i > 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%06d.ZIP", i);
        entries.push_back({1, name, 1, "19950101", {"d"}, 0});
    }
    bbs.writeList(utilsList, entries);
    AreaDirectory area(settings, prompt);
    resolveUtils(area);
    area.sortList("DOSNAME");
    const auto records = readList(utilsList);
    ASSERT_EQ(records.size(), 10500u);
    EXPECT_EQ(records.front().name, "F000001.ZIP");
    EXPECT_EQ(records[9999].name, "F010000.ZIP");
    EXPECT_EQ(records.back().name, "F010500.ZIP");
}

TEST_F(ListMaintenance, AWorkingCopyLeftWithoutItsListIsPutInPlaceByTheNextRun)
{
    bbs.writeList(utilsList, {{1, "A.ZIP", 1, "19950101", {"a"}, 0}});
    {
        // Services without an atomic replacement remove the list first: giving up then leaves the
        // list only as its working copy, as an older program could.
        BusyRenames busy(fileServices(), 1);
        ScopedFileServices scope(busy);
        AreaDirectory area(settings, prompt);
        resolveUtils(area);
        // closeWithRetry reports with false that the list could not be put in place.
        EXPECT_FALSE(area.closeWithRetry());
    }
    ASSERT_FALSE(std::filesystem::exists(bbs.listHostPath("FE000002.DBF")));

    // A file waiting in TIC whose description is marked for UTILS makes the next run touch the
    // UTILS list.
    putFile("TIC/B.ZIP", 10);
    bbs.writeList(ticList, {{1, "B.ZIP", 1, "20240315", {BbsBuilder::markedDescription("b", "UTILS")}, 0}});
    runOnce(settings, prompt);
    const Lines lines = transcriptLines();
    // rfind at position 0 tests that the first line begins with "RESTORED: ".
    EXPECT_EQ(lines.front().rfind("RESTORED: ", 0), 0u) << lines.front();
    // A.ZIP comes from the restored working copy and B.ZIP from this run, so the restore happened
    // before the file was placed.
    EXPECT_EQ(namesOf(readList("FE000002.DBF")), (Lines{"1:A.ZIP", "1:B.ZIP"}));
    EXPECT_TRUE(exists("UTILS/B.ZIP"));
    EXPECT_FALSE(exists("DIRFILES/2/FE000002.$$$"));
}
