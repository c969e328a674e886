/*
 * Exercises WorkingCopy in a test BBS world: purging deleted and unlisted entries along with their
 * files, retrying and giving up a replacement, and what a copy nobody ended, or one that was kept,
 * leaves for the next run. The UTILS area's list is used throughout. Its working copy is looked
 * for as DIRFILES/2/FE000002.$$$, and the list is read back with namesOf as "type:name" lines.
 */
#include "sorter/working_copy.h"

#include <filesystem>

#include "errors/error.h"

#include "testing/file_service_doubles.h"
#include "testing/sorter_test_world.h"

using Lines = std::vector<std::string>;

class WorkingCopyTest : public SorterWorld {
protected:
    ResolvedArea utils()
    {
        Database tickAreas(bbs.home() + "CTL\\_TNAMES");
        tickAreas.open();
        tickAreas.top();
        EXPECT_FALSE(tickAreas.locate("TICKAREA", "UTILS", CaseCompare::ignoreCase));
        return resolveArea(tickAreas, bbs.home());
    }
    bool listFileExists(const std::string& name) const { return exists("DIRFILES/2/" + name); }
    // Marks records deleted on the live list itself, before any working copy is made. Record
    // numbers count continuation lines, so in the first test record 3 is DEL.ZIP, behind KEEP.ZIP
    // and its line k2.
    void markDeleted(std::initializer_list<int> records)
    {
        Database list(bbs.listHostPath(utilsList));
        list.open();
        for (int record : records) {
            list.go(record);
            list.deleteRecord();
        }
        list.close();
    }
};

TEST_F(WorkingCopyTest, PutInPlaceSortedDropsDeletedAndUnlistedEntriesWithTheRightFiles)
{
    putFile("UTILS/DEL.ZIP", 10);
    putFile("UTILS/FOUR.ZIP", 10);
    bbs.writeList(utilsList, {{1, "KEEP.ZIP", 1, "19950101", {"k", "k2"}, 0},
                              {1, "DEL.ZIP", 1, "19950101", {"d", "d2", "d3"}, 0},
                              {4, "FOUR.ZIP", 1, "19950101", {""}, 0},
                              {1, "A.ZIP", 1, "19950101", {"a"}, 0}});
    markDeleted({3});   // DEL.ZIP, deleted by the host
    WorkingCopy copy(utils(), bbs.home(), prompt);
    EXPECT_TRUE(listFileExists("FE000002.$$$"));
    copy.purge();
    EXPECT_TRUE(copy.putInPlaceSorted());
    // Traced: DEL.ZIP goes with d2, d3 and its file; FOUR.ZIP, type 4 but not marked deleted,
    // leaves the list while its file stays; A.ZIP sorts ahead of KEEP.ZIP, whose line k2 follows
    // it.
    EXPECT_FALSE(exists("UTILS/DEL.ZIP"));
    EXPECT_TRUE(exists("UTILS/FOUR.ZIP"));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:A.ZIP", "1:KEEP.ZIP", "2:k2"}));
    EXPECT_TRUE(prompt.questions.empty());
    // None of the side files may remain after a sorted placement.
    for (const char* leftover : {"FE000002.$$$", "FE000002.TMP", "FE000002.SRT"})
        EXPECT_FALSE(listFileExists(leftover)) << leftover;
}

TEST_F(WorkingCopyTest, AFileThatCannotBeDeletedIsReportedOnceAndItsEntryStillGoes)
{
    putFile("UTILS/DEL.ZIP", 10);
    putFile("UTILS/DEL2.ZIP", 10);
    putFile("UTILS/MOVED.ZIP", 10);
    bbs.writeList(utilsList, {{1, "DEL.ZIP", 1, "19950101", {"d", "d2", "d3"}, 0},
                              {1, "DEL2.ZIP", 1, "19950101", {"e", "e2"}, 0},
                              {1, "MOVED.ZIP", 1, "19950101", {"m"}, 0},
                              {1, "KEEP.ZIP", 1, "19950101", {"k", "k2"}, 0}});
    // Records 1, 4 and 6 are DEL.ZIP, DEL2.ZIP and MOVED.ZIP: d2 and d3 sit at 2 and 3, and e2
    // sits at 5.
    markDeleted({1, 4, 6});
    // The deletion of DEL.ZIP is refused here, as the expected transcript line and the file still
    // being there show.
    RefusedRemovals refused(fileServices(), "DEL.ZIP");
    ScopedFileServices scope(refused);
    WorkingCopy copy(utils(), bbs.home(), prompt);
    copy.purge({6});   // MOVED.ZIP moved out: the file under its name now is another one
    EXPECT_TRUE(copy.putInPlaceSorted());
    EXPECT_EQ(transcriptLines(), (Lines{"Unable to delete file: " + dirPath("UTILS") + "DEL.ZIP"}));
    EXPECT_TRUE(exists("UTILS/DEL.ZIP"));
    EXPECT_FALSE(exists("UTILS/DEL2.ZIP"));
    EXPECT_TRUE(exists("UTILS/MOVED.ZIP"));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:KEEP.ZIP", "2:k2"}));
}

TEST_F(WorkingCopyTest, RetriesWhileTheListCannotBeReplacedAndGivingUpLeavesTheListAsItWas)
{
    bbs.writeList(utilsList, {{1, "B.ZIP", 1, "19950101", {"b"}, 0}, {1, "A.ZIP", 1, "19950101", {"a"}, 0}});
    {
        // Two questions and a true result mean two refused replacements, each answered retry,
        // before the third attempt succeeds.
        BusyRenames busy(fileServices(), 2);
        ScopedFileServices scope(busy);
        ScriptedRetryPrompt retrying(RetryPrompt::Answer::retry);
        WorkingCopy copy(utils(), bbs.home(), retrying);
        EXPECT_TRUE(copy.putInPlaceSorted());
        ASSERT_EQ(retrying.questions.size(), 2u);
        EXPECT_EQ(retrying.questions[0], bbs.home() + "DIRFILES\\2\\FE000002.DBF: Device or resource busy");
    }
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:A.ZIP", "1:B.ZIP"}));

    bbs.writeList(utilsList, {{1, "B.ZIP", 1, "19950101", {"b"}, 0}});
    // Every replacement fails with EBUSY; the fixture's prompt gives up at its first question, as
    // the single question counted after the block shows.
    struct RefusedReplacements : ForwardingServices {
        using ForwardingServices::ForwardingServices;
        int replace(const std::string&, const std::string&) override { return EBUSY; }
    } refused(fileServices());
    ScopedFileServices scope(refused);
    {
        WorkingCopy copy(utils(), bbs.home(), prompt);
        copy.list().top();
        copy.list().deleteRecord();
        copy.purge();
        EXPECT_FALSE(copy.putInPlaceSorted());   // gives up at once
        EXPECT_TRUE(copy.isOpen());
        // Giving up still removes the rebuilt .TMP, while the working copy stays open until the
        // block ends.
        EXPECT_FALSE(listFileExists("FE000002.TMP"));
    }
    EXPECT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:B.ZIP"}));
    EXPECT_FALSE(listFileExists("FE000002.$$$"));   // discarded as it went
}

TEST_F(WorkingCopyTest, ACopyNobodyEndedIsDiscardedWithItsLockAndAKeptOneStays)
{
    bbs.writeList(utilsList, {{1, "A.ZIP", 1, "19950101", {"a"}, 0}});
    {
        WorkingCopy copy(utils(), bbs.home(), prompt);
        // The change is made only in the copy; the destructor's discard must leave the list as it
        // was and release the copy's locks.
        copy.list().field("DOSNAME").assign("CHANGED.ZIP");
    }
    EXPECT_FALSE(listFileExists("FE000002.$$$"));
    {
        WorkingCopy again(utils(), bbs.home(), prompt);   // would wait for ever on a lock left behind
        again.keep();
    }
    EXPECT_TRUE(listFileExists("FE000002.$$$"));
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:A.ZIP"}));
    // The copy that keep left behind is unlocked, so the constructor's wait passes at once and
    // copyLiveList writes over it.
    WorkingCopy asIs(utils(), bbs.home(), prompt);   // a stale copy nobody holds is made afresh
    asIs.list().field("DOSNAME").assign("B.ZIP");
    EXPECT_TRUE(asIs.putInPlaceAsIs());
    EXPECT_EQ(namesOf(readList(utilsList)), (Lines{"1:B.ZIP"}));
    EXPECT_FALSE(listFileExists("FE000002.$$$"));
}

TEST_F(WorkingCopyTest, AnUnknownDiskOrAMalformedListNameIsRefusedBeforeAnythingIsCopied)
{
    Database tickAreas(bbs.home() + "CTL\\_TNAMES");
    tickAreas.open();
    tickAreas.appendBlank();
    tickAreas.field("TICKAREA").assign("LOST");
    tickAreas.field("DISKNAME").assign("NOSUCHDISK");
    tickAreas.field("DIRFILE").assign("FE000009.DBF");
    EXPECT_THROW(
        {
            try {
                resolveArea(tickAreas, bbs.home());
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), "NOSUCHDISK: diskname not found in _DNAMES.DBF");
                throw;
            }
        },
        Error);
    tickAreas.field("DISKNAME").assign("MAIN");
    // A list name that climbs out of its directory is refused as well, once the disk is known.
    tickAreas.field("DIRFILE").assign("..\\X.DBF");
    EXPECT_THROW(resolveArea(tickAreas, bbs.home()), Error);
    tickAreas.close();
}
