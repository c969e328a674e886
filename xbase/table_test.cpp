/*
 * Exercises Table against byte-built FoxPro fixtures in testdata and against tables it builds
 * itself in a per-test temporary directory. The helpers read and write whole files and reach field
 * bytes directly through recordBuffer() and layout(), so checks see each field padded to its full
 * width. The tests cover the bytes written, header bytes kept or updated, walks across records,
 * memos, locks, refused writes, and the calls a table makes to an attached IndexMaintainer, whose
 * order RecordingIndex logs.
 */
#include "xbase/table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/temporary_directory.h"
#include "xbase/dbf_format.h"
#include "xbase/errors.h"

namespace xbase {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A default-constructed istreambuf_iterator is the end, so this reads to end of file; a
    // missing file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    // The unnamed stream is flushed and closed at the end of this statement, before any later read
    // of the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string field(const Table& t, int i)
{
    const FieldInfo& f = t.layout()[i];
    // Raw bytes of the current record, untrimmed, so expected values carry the field's trailing
    // blanks.
    return std::string(t.recordBuffer() + f.offset, f.length);
}

void setField(Table& t, int i, const std::string& value)
{
    const FieldInfo& f = t.layout()[i];
    // setChanged comes first, so a table that refuses changes throws before the buffer is touched;
    // the read-only tests rely on this.
    t.setChanged();
    std::string padded = value;
    // Pads with blanks or cuts to the field's width, so "X" in an 8-wide field becomes "X" and
    // seven blanks.
    padded.resize(f.length, ' ');
    std::memcpy(t.recordBuffer() + f.offset, padded.data(), f.length);
}

// DOSNAME is 12 wide, which is why names compare padded to 12; a record is 1 flag byte + 12 + 4 +
// 8 = 25 bytes.
const std::vector<FieldInfo> kFileList = {{"DOSNAME", 'C', 0, 12, 0}, {"SIZE", 'N', 0, 4, 0}, {"DATE", 'D', 0, 8, 0}};

class TableTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;

    // A copy of the byte-built FoxPro memo table under the given names.
    std::string copyFixture(const std::string& dbf = "MEMO.DBF", const std::string& fpt = "MEMO.FPT")
    {
        std::filesystem::copy_file("testdata/foxmemo.dbf", dir / dbf);
        std::filesystem::copy_file("testdata/foxmemo.fpt", dir / fpt);
        return dir / dbf;
    }

    std::string makeNumbered(int n)
    {
        std::string path = dir / "LIST.DBF";
        auto t = Table::create(path, kFileList);
        for (int i = 1; i <= n; ++i) {
            // Each blank record becomes current, so setField names it: records read F1, F2, … in
            // order; n = 0 leaves a header-only table.
            t->appendBlank();
            setField(*t, 0, "F" + std::to_string(i));
        }
        t->close();
        return path;
    }
};

TEST_F(TableTest, WritesTheWorkedExampleByteForByte)
{
    std::string path = dir / "MEMO.DBF";
    auto t = Table::create(path, {{"NAME", 'C', 0, 8, 0}, {"SIZE", 'N', 0, 5, 0}, {"DATE", 'D', 0, 8, 0},
                                  {"OK", 'L', 0, 1, 0}, {"DESC", 'M', 0, 10, 0}});
    t->appendBlank();
    setField(*t, 0, "ABC.ZIP");
    setField(*t, 1, "   42");
    setField(*t, 2, "20240309");
    setField(*t, 3, "T");
    t->setMemo(4, "Hello");
    t->appendBlank();
    setField(*t, 0, "X");
    setField(*t, 1, "   -7");
    setField(*t, 3, "?");
    t->deleteRecord();
    t->close();

    Bytes expected = readFile("testdata/foxmemo.dbf");
    Bytes written = readFile(path);
    ASSERT_EQ(written.size(), expected.size());
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    // Header bytes 1–3 hold the last-update date as year modulo 100, month and day.
    EXPECT_EQ(written[1], today.tm_year % 100);
    EXPECT_EQ(written[2], today.tm_mon + 1);
    EXPECT_EQ(written[3], today.tm_mday);
    for (std::size_t at : {1, 2, 3, 29}) written[at] = expected[at];   // date; we mark no code page
    EXPECT_EQ(written, expected);
    EXPECT_EQ(readFile(dir / "MEMO.FPT"), readFile("testdata/foxmemo.fpt"));
}

TEST_F(TableTest, KeepsCountSizeAndEndMarkerTrue)
{
    std::string path = makeNumbered(3000);   // more records than one block holds
    // File size must equal header length (bytes 8–9) + count × record length (bytes 10–11) + 1 for
    // the trailing 0x1A end marker.
    auto check = [&](std::uint32_t count) {
        Bytes file = readFile(path);
        ASSERT_GT(file.size(), 32u);
        EXPECT_EQ(dbf::readU32(&file[4]), count);
        EXPECT_EQ(file.size(), dbf::readU16(&file[8]) + count * dbf::readU16(&file[10]) + 1u);
        EXPECT_EQ(file.back(), 0x1A);
    };
    check(3000);
    auto t = Table::open(path);
    // Deletes the odd records 1, 3, …, 2999, so the pack keeps 1500, starting at F2 and ending at
    // F3000; one more append makes 1501.
    for (long r = 1; r <= 3000; r += 2) {
        t->go(r);
        t->deleteRecord();
    }
    t->pack();
    EXPECT_EQ(t->recordCount(), 1500);
    EXPECT_EQ(field(*t, 0), "F2          ");
    t->bottom();
    EXPECT_EQ(field(*t, 0), "F3000       ");
    t->appendBlank();
    t->close();
    check(1501);
}

TEST_F(TableTest, WalksBothWaysAcrossReadBlocks)
{
    std::string path = makeNumbered(5000);
    auto t = Table::open(path);
    long seen = 0;
    // skip(1) from the last record must set eof, or this loop never ends.
    for (t->top(); !t->eof(); t->skip(1)) {
        std::string name = "F" + std::to_string(++seen);
        ASSERT_EQ(field(*t, 0), name + std::string(12 - name.size(), ' '));
    }
    EXPECT_EQ(seen, 5000);
    t->bottom();
    for (long r = 5000; r >= 1; --r) {
        ASSERT_EQ(t->recordNumber(), r);
        // Compares only the "F" + digits prefix, the rest of the field being blanks.
        ASSERT_EQ(field(*t, 0).substr(0, 1 + std::to_string(r).size()), "F" + std::to_string(r));
        int moved = t->skip(-1);
        // Only the step back from record 1 reports kAtTop; every earlier step reports kMoved.
        ASSERT_EQ(moved, r > 1 ? kMoved : kAtTop);
    }
    t->close();
}

TEST_F(TableTest, PreservesHeaderBytesItDoesNotInterpret)
{
    Bytes file = readFile("testdata/foxmemo.dbf");
    file[29] = 0x65;                       // code page 866
    file[12] = 0x11;                       // reserved bytes
    file[27] = 0x22;
    file[32 + 18] = 0x04;                  // field flags of NAME
    file[32 + 20] = 0x33;                  // descriptor bytes past the flags
    // The fixture's header is 32 + 5 × 32 + 1 = 193 bytes, so the tail goes right after the
    // descriptor terminator and the header length becomes 456.
    Bytes extra(263);                      // a backlink-sized tail after the end byte
    for (std::size_t i = 0; i < extra.size(); ++i) extra[i] = static_cast<std::uint8_t>(i);
    file.insert(file.begin() + 193, extra.begin(), extra.end());
    dbf::writeU16(&file[8], 193 + 263);
    std::string path = dir / "MEMO.DBF";
    writeFile(path, file);
    std::filesystem::copy_file("testdata/foxmemo.fpt", dir / "MEMO.FPT");

    auto t = Table::open(path);
    setField(*t, 0, "CHANGED");
    t->appendBlank();
    // Fixture record 2 is deleted and the appended one is third, so the pack leaves 2 records,
    // which byte 4 checks below.
    t->pack();   // record 2 was deleted
    t->close();

    Bytes after = readFile(path);
    ASSERT_GE(after.size(), 193u + 263u);
    Bytes before(file.begin(), file.begin() + 193 + 263);
    Bytes kept(after.begin(), after.begin() + 193 + 263);
    // Only the update date (1–3) and record count (4–7) may differ; every other byte of the
    // 456-byte header must come back as written.
    for (std::size_t at : {1, 2, 3, 4, 5, 6, 7}) kept[at] = before[at];   // date and count change
    EXPECT_EQ(kept, before);
    EXPECT_EQ(dbf::readU32(&after[4]), 2u);
}

TEST_F(TableTest, MemosSurvivePackAndReopen)
{
    std::string path = copyFixture("MEMO.DBF", "memo.fpt");   // companions are matched ignoring case
    auto t = Table::open(path);
    EXPECT_EQ(t->memo(4), "Hello");
    t->appendBlank();
    setField(*t, 0, "NEW");
    t->setMemo(4, std::string(200, 'm') + "\r\nsecond line");
    t->go(1);
    // After appendStart the new record's memo field is blank, so it holds no pointer to record 1's
    // memo; the test below checks this.
    t->appendStart();   // a copy of record 1 must not share its memo
    EXPECT_EQ(field(*t, 4), std::string(10, ' '));
    t->append();
    t->go(1);
    t->deleteRecord();
    // Records 1 and 2 (the fixture's deleted one) go, leaving NEW with its long memo, then the
    // copy with an empty memo.
    t->pack();
    EXPECT_EQ(t->recordCount(), 2);
    t->close();

    t = Table::open(path);
    EXPECT_EQ(field(*t, 0), "NEW     ");
    EXPECT_EQ(t->memo(4), std::string(200, 'm') + "\r\nsecond line");
    t->skip(1);
    EXPECT_EQ(t->memo(4), "");
    t->close();
}

TEST_F(TableTest, AMemoTableWithoutItsMemoFileIsRefused)
{
    std::filesystem::copy_file("testdata/foxmemo.dbf", dir / "MEMO.DBF");
    try {
        Table::open(dir / "MEMO.DBF");
        FAIL() << "opened";
    } catch (const FormatError& e) {
        EXPECT_NE(e.message().find("memo file"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find(dir / "MEMO.DBF"), std::string::npos) << e.message();
    }
}

TEST_F(TableTest, ADamagedMemoPointerIsAnErrorNotACrash)
{
    std::string path = copyFixture();
    auto t = Table::open(path);
    // DESC is 10 wide; a block number past the memo file and a non-numeric pointer must each raise
    // FormatError.
    setField(*t, 4, "    999999");
    EXPECT_THROW(t->memo(4), FormatError);
    setField(*t, 4, "   12x    ");
    EXPECT_THROW(t->memo(4), FormatError);
    t->close();
}

// Records what the table tells its index.
struct RecordingIndex : IndexMaintainer {
    std::vector<std::string>* log;
    bool refuse = false;
    explicit RecordingIndex(std::vector<std::string>* l, bool r = false) : log(l), refuse(r) {}
    void checkWritable() override
    {
        log->push_back("check");
        // With refuse set, every write the table asks about fails here.
        if (refuse) throw DatabaseError("LIST.CDX: tag NAME cannot take the change.");
    }
    void recordAppended(std::uint32_t recno, const char* record) override
    {
        log->push_back("append " + std::to_string(recno) + " " + std::string(record + 1, 3));
    }
    void recordChanged(std::uint32_t recno, const char* before, const char* after) override
    {
        log->push_back("change " + std::to_string(recno) + " " + std::string(before + 1, 3) + "->" +
                       std::string(after + 1, 3));
    }
    void rebuild(const RecordSource& records) override
    {
        std::string seen = "rebuild";
        records([&](std::uint32_t recno, const char* record) {
            seen += " " + std::to_string(recno) + ":" + std::string(record + 1, 3);
        });
        log->push_back(seen);
    }
    void close() override { log->push_back("close"); }
};

TEST_F(TableTest, TellsItsIndexMaintainerAboutEveryWrite)
{
    std::string path = makeNumbered(0);
    std::vector<std::string> log;
    auto t = Table::open(path);
    t->setIndexMaintainer(std::make_unique<RecordingIndex>(&log));
    t->appendBlank();
    setField(*t, 0, "AAA");
    t->appendBlank();
    setField(*t, 0, "BBB");
    t->go(1);
    t->deleteRecord();
    t->pack();
    t->close();
    // Every reported write follows a check; deleteRecord shows as a change with the same name,
    // since only the flag byte moves; the pack's rebuild sees BBB renumbered to 1.
    EXPECT_EQ(log, (std::vector<std::string>{"check", "append 1    ", "check", "change 1    ->AAA", "check",
                                             "append 2    ", "check", "change 2    ->BBB", "check",
                                             "change 1 AAA->AAA", "check", "rebuild 1:BBB", "close"}));
}

TEST_F(TableTest, AnIndexThatRefusesLeavesTheTableUntouched)
{
    std::string path = makeNumbered(2);
    Bytes before = readFile(path);
    std::vector<std::string> log;
    auto t = Table::open(path);
    t->setIndexMaintainer(std::make_unique<RecordingIndex>(&log, true));
    EXPECT_THROW(t->appendBlank(), DatabaseError);
    setField(*t, 0, "CHANGED");
    // Leaving the changed record must write it, and the refusal stops the skip.
    EXPECT_THROW(t->skip(1), DatabaseError);
    EXPECT_THROW(t->pack(), DatabaseError);
    t->setIndexMaintainer(nullptr);
    t.reset();
    // The table is destroyed without close, and no refused step may have reached the disk.
    EXPECT_EQ(readFile(path), before);
}

TEST_F(TableTest, OpensTheProductionIndexThroughTheOpenerItIsGiven)
{
    Bytes file = readFile("testdata/foxmemo.dbf");
    file[28] = dbf::kHasProductionIndex;
    writeFile(dir / "rooms.dbf", file);
    std::filesystem::copy_file("testdata/foxmemo.fpt", dir / "ROOMS.FPT");
    writeFile(dir / "notes.dbf", readFile("testdata/foxmemo.dbf"));
    std::filesystem::copy_file("testdata/foxmemo.fpt", dir / "notes.fpt");

    // The lambda captures nothing, so it hands back its results through function statics.
    static std::string openedWith;
    static std::vector<std::string>* log;
    std::vector<std::string> calls;
    log = &calls;
    openedWith.clear();
    ProductionIndexOpener opener = [](Table& table, const std::string& cdxPath) -> std::unique_ptr<IndexMaintainer> {
        openedWith = cdxPath;
        return std::make_unique<RecordingIndex>(log);
    };
    auto plain = Table::open(dir / "notes.dbf", opener);
    EXPECT_FALSE(plain->hasProductionIndex());
    EXPECT_EQ(openedWith, "");
    auto indexed = Table::open(dir / "rooms.dbf", opener);
    EXPECT_TRUE(indexed->hasProductionIndex());
    // The index path comes from the table's own spelling, lower case here.
    EXPECT_EQ(openedWith, dir / "rooms.cdx");
    ASSERT_NE(indexed->indexMaintainer(), nullptr);
    indexed->reindex();
    indexed->close();
    plain->close();
    // Only the indexed table gets a maintainer; its rebuild lists both records, the deleted X
    // included, and the plain table logs nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"check", "rebuild 1:ABC 2:X  ", "close"}));
}

// Changing such a table would leave its index stale for the BBS, which reads through the index.
TEST_F(TableTest, ATableWithAnIndexFlagOpenedWithoutAnOpenerCanBeReadButRefusesChanges)
{
    Bytes file = readFile("testdata/foxmemo.dbf");
    file[28] = dbf::kHasProductionIndex;
    writeFile(dir / "MEMO.DBF", file);
    std::filesystem::copy_file("testdata/foxmemo.fpt", dir / "MEMO.FPT");
    auto t = Table::open(dir / "MEMO.DBF");
    EXPECT_TRUE(t->hasProductionIndex());
    EXPECT_FALSE(t->writable());
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_NO_THROW(t->memo(t->fieldIndex("DESC")));
    EXPECT_THROW(setField(*t, 0, "CHANGED"), DatabaseError);
    EXPECT_THROW(t->appendBlank(), DatabaseError);
    EXPECT_THROW(t->deleteRecord(), DatabaseError);
    EXPECT_THROW(t->pack(), DatabaseError);
    t->close();
    EXPECT_EQ(readFile(dir / "MEMO.DBF"), file);

    // A caller that attaches the index's keeper itself answers for it: changes are taken again.
    auto kept = Table::open(dir / "MEMO.DBF");
    std::vector<std::string> calls;
    kept->setIndexMaintainer(std::make_unique<RecordingIndex>(&calls));
    EXPECT_TRUE(kept->writable());
    setField(*kept, 0, "CHANGED");
    kept->close();
    EXPECT_NE(readFile(dir / "MEMO.DBF"), file);
}

TEST_F(TableTest, WholeTableLocksExcludeOtherDescriptorsOfThisProcess)
{
    std::string path = makeNumbered(1);
    auto first = Table::open(path);
    auto second = Table::open(path);
    first->lock();
    EXPECT_TRUE(first->locked());
    EXPECT_FALSE(second->tryLock());
    first->appendBlank();   // made under the lock ...
    first->unlock();        // ... and on disk once the lock goes
    EXPECT_TRUE(second->tryLock());
    // The first table's append is visible through the second descriptor once the lock is taken.
    EXPECT_EQ(second->recordCount(), 2);   // the count is read again under the lock
    second->unlock();
    first->close();
    second->close();
}

TEST_F(TableTest, ForeignVersionsOpenReadOnly)
{
    std::string path = makeNumbered(2);
    Bytes file = readFile(path);
    file[0] = dbf::kVersionDbase4Memo;
    writeFile(path, file);
    auto t = Table::open(path);
    EXPECT_FALSE(t->writable());
    EXPECT_EQ(field(*t, 0), "F1          ");
    // A foreign version byte makes the table read-only, so even marking a change throws and the
    // file stays byte-identical.
    EXPECT_THROW(t->setChanged(), DatabaseError);
    EXPECT_THROW(t->appendBlank(), DatabaseError);
    EXPECT_THROW(t->pack(), DatabaseError);
    t->close();
    EXPECT_EQ(readFile(path), file);
}

TEST_F(TableTest, FieldLookupIgnoresCaseAndTrailingBlanks)
{
    auto t = Table::create(dir / "LIST.DBF", kFileList);
    EXPECT_EQ(t->fieldIndex("dosname"), 0);
    EXPECT_EQ(t->fieldIndex("SIZE  "), 1);
    // Trailing blanks are ignored but leading ones are not, and a prefix of a name does not match.
    EXPECT_EQ(t->fieldIndex(" SIZE"), -1);
    EXPECT_EQ(t->fieldIndex("DOSNAM"), -1);
    t->close();
}

TEST_F(TableTest, NamesThatDifferOnlyInCaseFindTheFirst)
{
    std::string path = dir / "LIST.DBF";
    Table::create(path, {{"NAMEA", 'C', 0, 1, 0}, {"NAMEB", 'C', 0, 1, 0}})->close();
    Bytes file = readFile(path);
    // Offsets 32 and 64 are the name bytes of the first and second 32-byte field descriptors.
    std::memcpy(&file[32], "Name\0", 5);   // another writer's spelling: "Name", then "NAME"
    std::memcpy(&file[64], "NAME\0", 5);
    writeFile(path, file);
    auto t = Table::open(path);
    EXPECT_EQ(t->fieldIndex("NAME"), 0);
    EXPECT_EQ(t->fieldIndex("name"), 0);
    t->close();
}


TEST_F(TableTest, OnlyTheDeletionMarkDeletesARecord)
{
    // A damaged flag byte is not a deletion: the record reads as live and survives a pack, so that
    // nothing built on "deleted" (a purge deleting the listed file) acts on damage.
    std::string path = makeNumbered(3);
    Bytes file = readFile(path);
    // The second record's flag byte lies at header length + 1 × record length.
    const std::size_t second = dbf::readU16(&file[8]) + dbf::readU16(&file[10]);
    file[second] = ')';
    writeFile(path, file);
    auto t = Table::open(path);
    t->go(2);
    EXPECT_FALSE(t->isDeleted());
    t->go(3);
    t->deleteRecord();
    t->pack();
    // Only record 3 carried the deletion mark, so the pack keeps 2 records and the damaged one
    // stays as F2.
    EXPECT_EQ(t->recordCount(), 2);
    t->go(2);
    EXPECT_EQ(field(*t, 0), "F2          ");
    t->close();
}

}  // namespace
}  // namespace xbase
