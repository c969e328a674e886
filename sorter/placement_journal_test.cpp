/*
 * Tests the journal against what its header promises. Intents come back from read() exactly as
 * written, whatever bytes their listing images hold. Report notes added after the intents leave
 * those intents whole, and the latest note is the one that counts. A journal whose last chunk
 * record is gone yields only the intents before it. judgeIntent gives a verdict for each mix of
 * target facts and source presence.
 */
#include "sorter/placement_journal.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/database.h"
#include "testing/temporary_directory.h"

namespace {

// Builds an intent with one " 1" image plus `lines` " 2" images. More lines make a longer
// serialised text, so B.ZIP with 6 lines spans several chunk records.
PlacementIntent intentFor(const std::string& name, std::size_t lines)
{
    PlacementIntent intent;
    intent.fileName = name;
    intent.sourceDirectory = "D:\\BBS\\TIC\\";
    intent.targetDirectory = "D:\\BBS\\UTILS\\";
    intent.listName = "FE000002.DBF";
    intent.size = 123456;
    intent.modified = 1700000000;
    // Record images hold any byte: blanks at the end, a NUL, the separator of the stored form.
    intent.listing.push_back(std::string(" 1") + name + std::string(92, ' ') + "  ");
    for (std::size_t n = 0; n < lines; ++n)
        intent.listing.push_back(std::string(" 2\0:12:", 7) + std::to_string(n) + std::string(97, ' '));
    return intent;
}

TEST(PlacementJournal, IntentsReadBackAsWrittenWhateverTheirBytes)
{
    TemporaryDirectory dir;
    const std::string path = dir / "FE000001.JNL";
    // A missing journal reads as empty rather than throwing; this check comes again after
    // remove().
    EXPECT_TRUE(PlacementJournal::read(path).empty());   // no journal: nothing to replay

    std::vector<PlacementIntent> written{intentFor("A.ZIP", 0), intentFor("B.ZIP", 5), intentFor("C.ZIP", 1)};
    written[1].overwrite = true;
    written[2].replacesFile = true;
    written[2].newArea = true;
    PlacementJournal journal(path);
    // Construction alone writes nothing, so a run that plans no move leaves no journal behind.
    EXPECT_FALSE(std::filesystem::exists(path));   // made by the first intent only
    for (const PlacementIntent& intent : written)
        journal.add(intent);
    journal.makeDurable();
    EXPECT_EQ(PlacementJournal::read(path), written);

    journal.remove();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(PlacementJournal::read(path).empty());
}

// The report's notes follow the intents: the intents read back whole, and the last note counts.
TEST(PlacementJournal, ReportNotesLeaveTheIntentsWholeAndTheLastOneCounts)
{
    TemporaryDirectory dir;
    const std::string path = dir / "FE000001.JNL";
    EXPECT_FALSE(PlacementJournal::readReportNote(path).pending);
    PlacementJournal journal(path);
    const std::vector<PlacementIntent> written{intentFor("A.ZIP", 3), intentFor("B.ZIP", 0)};
    for (const PlacementIntent& intent : written)
        journal.add(intent);
    journal.makeDurable();
    journal.notePendingReport(1234);
    auto note = PlacementJournal::readReportNote(path);
    EXPECT_TRUE(note.pending);
    EXPECT_EQ(note.offset, 1234u);
    EXPECT_FALSE(note.written);
    EXPECT_EQ(PlacementJournal::read(path), written);
    journal.noteReportWritten();
    EXPECT_TRUE(PlacementJournal::readReportNote(path).written);
    // A second notePendingReport after noteReportWritten clears the written flag and replaces the
    // offset.
    journal.notePendingReport(99999);   // a later report of the same journal, not written yet
    note = PlacementJournal::readReportNote(path);
    EXPECT_EQ(note.offset, 99999u);
    EXPECT_FALSE(note.written);
    EXPECT_EQ(PlacementJournal::read(path), written);
}

TEST(PlacementJournal, AnIntentCutShortByADeadRunIsLeftOut)
{
    TemporaryDirectory dir;
    const std::string path = dir / "FE000001.JNL";
    {
        PlacementJournal journal(path);
        journal.add(intentFor("A.ZIP", 1));
        journal.add(intentFor("B.ZIP", 6));   // several chunks
        journal.makeDurable();
    }
    // The run died before the last chunk reached the file.
    Database table(path);
    table.open();
    table.go(table.recordCount());
    table.deleteRecord();
    table.pack();
    table.close();
    const std::vector<PlacementIntent> intents = PlacementJournal::read(path);
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0], intentFor("A.ZIP", 1));
}

TEST(PlacementJournal, ReplayRelistsOnlyFilesThatMovedAsRecorded)
{
    const PlacementIntent intent = intentFor("A.ZIP", 0);
    const FileFacts asMoved{intent.size, intent.modified};
    // Differs from asMoved only by one second in the modification time, which is enough to count
    // as a different file.
    const FileFacts other{intent.size, intent.modified + 1};
    struct Case {
        const char* what;
        const FileFacts* atTarget;
        bool atSource;
        ReplayVerdict verdict;
    } cases[] = {
        {"moved", &asMoved, false, ReplayVerdict::relist},
        {"never moved", nullptr, true, ReplayVerdict::neverMoved},
        {"never moved, an older file of that name in the target", &other, true, ReplayVerdict::neverMoved},
        {"in both places", &asMoved, true, ReplayVerdict::unclear},
        {"changed since it moved", &other, false, ReplayVerdict::unclear},
        {"gone from both", nullptr, false, ReplayVerdict::unclear},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeIntent(intent, c.atTarget, c.atSource), c.verdict) << c.what;
}

}  // namespace
