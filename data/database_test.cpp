/*
 * Exercises Database through googletest: naming, create and open, record movement, locate,
 * sorting, insertion, deletion and packing, and how failures surface as DatabaseError messages and
 * in the engine's error code. Most tests use the DatabaseTest fixture, which gives each test a
 * temporary directory and an EngineContext of its own, and build tables with makeList,
 * defineFileList and appendFile. Results are read back with names, which walks the table from the
 * top and marks deleted records, and with messageOf, which turns a thrown DatabaseError into its
 * text. WriteCounter takes the place of the index so tests can count what the table reports to it.
 */
#include "data/database.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "errors/error.h"
#include "testing/temporary_directory.h"
#include "xbase/table.h"

namespace {

// Runs the action and returns the message of the DatabaseError it throws; other exceptions pass
// through, and a normal return yields a marker text that no expected message equals, so a missing
// throw fails the comparison instead of passing silently.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DatabaseError& e) {
        return e.message();
    }
    return "(no DatabaseError)";
}

// A file list as the BBS keeps it.
void defineFileList(Database& db)
{
    // Every test table of file entries uses these six fields in this order; their widths plus the
    // one-byte deletion flag make up the record width checked in the create test.
    db.addField("ENTRYTYPE", 'N', 2, 0);
    db.addField("DOSNAME", 'C', 12, 0);
    db.addField("SIZE", 'N', 4, 0);
    db.addField("DATE", 'D', 8, 0);
    db.addField("DESCRIPTIO", 'C', 76, 0);
    db.addField("DLCOUNT", 'N', 3, 0);
}

// Appends a blank record and fills three fields; SIZE defaults to 1, which is why the SIZE columns
// read back in the sort and record tests show "1" except where a test sets another value.
void appendFile(Database& db, const char* name, long size = 1)
{
    db.appendBlank();
    db.field("ENTRYTYPE").assignLong(1);
    db.field("DOSNAME").assign(name);
    db.field("SIZE").assignLong(size);
}

// Walks from top to eof, so it moves the record pointer and leaves the table at its end; each
// value is stripped at both ends and prefixed with "*" for a deleted record, so a deleted record
// named TWO gives "*TWO".
std::vector<std::string> names(Database& db, const char* field = "DOSNAME")
{
    std::vector<std::string> out;
    std::string text;
    for (db.top(); !db.eof(); db.skip(1)) {
        db.field(field).get(text, StripMode::both);
        out.push_back(db.isDeleted() ? "*" + text : text);
    }
    return out;
}

// Counts what the table reports to its index: record writes one by one, and whole rebuilds.
struct WriteCounter : xbase::IndexMaintainer {
    // Both point at counters owned by the test; rebuilds may be null, and then rebuild calls go
    // uncounted.
    int* changes;
    int* rebuilds;
    explicit WriteCounter(int* c, int* r = nullptr) : changes(c), rebuilds(r) {}
    void checkWritable() override {}
    void recordAppended(std::uint32_t, const char*) override {}
    // recordAppended does nothing, so only rewrites of records reach changes.
    void recordChanged(std::uint32_t, const char*, const char*) override { ++*changes; }
    void rebuild(const xbase::RecordSource&) override
    {
        if (rebuilds) ++*rebuilds;
    }
    void close() override {}
};

class DatabaseTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    EngineContext engine;   // its own context, so failures here leave the default one alone
    std::string path(const std::string& name) { return dir / name; }

    // Creates the table, appends one record per name and closes it, so a test that opens it
    // afterwards starts from what is on disk, with no pending record.
    void makeList(const std::string& name, std::initializer_list<const char*> files)
    {
        Database db(path(name), &engine);
        defineFileList(db);
        db.create();
        for (const char* f : files) appendFile(db, f);
        db.close();
    }
};

// Needs no fixture: only fileName() is read and nothing is opened, so none of these paths has to
// exist.
TEST(DatabaseNameTest, SetNameNormalisesAsTheTablesAreNamed)
{
    struct Case {
        const char* given;
        const char* stored;
    } cases[] = {
        {"C:\\BBS\\CTL\\_GSET", "C:\\BBS\\CTL\\_GSET.DBF"},
        {"FILES.DBF   ", "FILES.DBF"},
        // Only the table's own name can lack its extension: a dot in a directory says nothing of it.
        {"\\BBS.DIR\\FILES", "\\BBS.DIR\\FILES.DBF"},
        {"/srv/bbs.d/CTL/_TNAMES", "/srv/bbs.d/CTL/_TNAMES.DBF"},
        // A blank inside belongs to the name (a home "\\srv\\my bbs\\"); trailing blanks pad a field.
        {"MY LIST.DBF", "MY LIST.DBF"},
        {"\\srv\\my bbs\\AREAS\\TICFILES  ", "\\srv\\my bbs\\AREAS\\TICFILES.DBF"},
        {"FE000123.$$$", "FE000123.$$$"},
        {"", ".DBF"},
    };
    for (const Case& c : cases) {
        Database db(c.given);
        EXPECT_EQ(db.fileName(), c.stored) << c.given;
    }
}

// The second create fails because the first consumed the field definitions, yet the table that the
// first made stays open and valid.
TEST_F(DatabaseTest, CreateLeavesAnEmptyOpenTableAndForgetsTheDefinitions)
{
    Database db(path("LIST"), &engine);
    defineFileList(db);
    db.create();
    EXPECT_TRUE(db.isValid());
    EXPECT_EQ(db.recordCount(), 0);
    EXPECT_TRUE(db.eof());
    // One byte for the deletion flag plus the field widths: 1+2+12+4+8+76+3 = 106.
    EXPECT_EQ(db.recordWidth(), 1 + 2 + 12 + 4 + 8 + 76 + 3);
    EXPECT_EQ(messageOf([&] { db.create(); }), "No database structure has been created.");
    EXPECT_TRUE(db.isValid());
    db.close();
    EXPECT_FALSE(db.isValid());
}

TEST_F(DatabaseTest, CreateReplacesAnExistingFile)
{
    // The new definition has a single five-byte field, so after reopening the width is 1+5 = 6 and
    // the two old records are gone.
    makeList("LIST.DBF", {"A.ZIP", "B.ZIP"});
    Database db(path("LIST"), &engine);
    db.addField("NAME", 'C', 5, 0);
    db.create();
    db.close();
    db.open();
    EXPECT_EQ(db.recordCount(), 0);
    EXPECT_EQ(db.recordWidth(), 6);
    db.close();
}

TEST_F(DatabaseTest, CreateFailureNamesTheFileAndKeepsTheDefinitions)
{
    // The path lies under directories that do not exist; the message names the normalised file
    // with .DBF, and the engine code stays set until a later successful create resets it to 0.
    Database db(path("NO/SUCH/DIR/LIST"), &engine);
    db.addField("NAME", 'C', 5, 0);
    EXPECT_EQ(messageOf([&] { db.create(); }), path("NO/SUCH/DIR/LIST.DBF") + " cannot be created.");
    EXPECT_GT(engine.errorCode(), 0);
    EXPECT_FALSE(db.isValid());
    db.setName(path("LIST"));
    db.create();   // the definitions were kept, and a good create clears the code
    EXPECT_EQ(engine.errorCode(), 0);
    db.close();
}

TEST_F(DatabaseTest, OpenWithoutNameAndOpenOfAMissingFile)
{
    Database unnamed(&engine);
    // An object made without a name fails before any file is touched; a named but absent file
    // fails with its normalised name in the message.
    EXPECT_EQ(messageOf([&] { unnamed.open(); }), "Attempt to open a database without initializing filename.");
    Database missing(path("MISSING"), &engine);
    EXPECT_EQ(messageOf([&] { missing.open(); }), path("MISSING.DBF") + " cannot be opened.");
    EXPECT_FALSE(missing.isValid());
    missing.close();   // nothing to do after a failed open
}

TEST_F(DatabaseTest, OpenTwiceDoesNotReopenButGoesToRecordOne)
{
    makeList("LIST.DBF", {"A.ZIP", "B.ZIP", "C.ZIP"});
    Database db(path("LIST"), &engine);
    db.open();
    xbase::Table* handle = db.handle();
    db.go(3);
    db.field("DOSNAME").assign("CHANGED");   // pending in the buffer
    // Opening an open table keeps the same handle and only moves to record 1; the pending change
    // on record 3 is not lost, as reading record 3 again shows.
    db.open();
    EXPECT_EQ(db.handle(), handle);
    EXPECT_EQ(db.recordNumber(), 1);
    db.go(3);
    // Character fields come back padded with blanks to their width, 12 for DOSNAME.
    EXPECT_STREQ(db.field("DOSNAME").text(), "CHANGED     ");
    db.close();
}

// A failure is reported once, by the operation that failed: the code a failed open leaves behind never
// turns the later, successful close of another table into a failure.
TEST_F(DatabaseTest, AFailedOpenLeavesTheCloseOfAnotherTableAlone)
{
    makeList("LIST.DBF", {"A.ZIP"});
    Database db(path("LIST"), &engine);
    db.open();
    db.field("DOSNAME").assign("KEPT.ZIP");
    Database missing(path("MISSING"), &engine);
    EXPECT_THROW(missing.open(), DatabaseError);
    EXPECT_GT(engine.errorCode(), 0);
    // This close succeeds although the engine code is still non-zero from the failed open of
    // another object.
    EXPECT_NO_THROW(db.close());
    EXPECT_FALSE(db.isValid());
    Database unmade(path("NO/SUCH/DIR/LIST"), &engine);
    unmade.addField("NAME", 'C', 5, 0);
    db.open();
    // A failed create on another object while this table is open must leave it alone as well.
    EXPECT_THROW(unmade.create(), DatabaseError);
    EXPECT_STREQ(db.field("DOSNAME").text(), "KEPT.ZIP    ");   // the change was written by the close
    EXPECT_NO_THROW(db.close());
}

TEST_F(DatabaseTest, ATableStillOpenWhenItsObjectGoesIsClosedWithItsRecordAndLock)
{
    makeList("LIST.DBF", {"A.ZIP"});
    {
        Database db(path("LIST"), &engine);
        db.open();
        db.lockFile();
        db.field("DOSNAME").assign("KEPT.ZIP");
    }
    Database again(path("LIST"), &engine);
    again.open();
    EXPECT_TRUE(again.handle()->tryLock());   // the lock went with the object
    EXPECT_STREQ(again.field("DOSNAME").text(), "KEPT.ZIP    ");
    again.close();
}

TEST_F(DatabaseTest, FieldMessages)
{
    Database db(path("LIST"), &engine);
    // Before any create there is no open table, so the lookup reports an invalid database rather
    // than an invalid field.
    EXPECT_EQ(messageOf([&] { db.field("NOSUCH"); }), "Attempt to access invalid database.");
    defineFileList(db);
    db.create();
    EXPECT_EQ(messageOf([&] { db.field("NOSUCH"); }), "NOSUCH: Invalid Field.");
    EXPECT_FALSE(db.field("DOSNAME").type() == 0);
    EXPECT_EQ(db.field("dosname   ").name(), "DOSNAME");   // case and trailing blanks ignored
    EXPECT_EQ(engine.errorCode(), 0);                       // a wrong name does not stop the engine
    db.close();
}

TEST_F(DatabaseTest, RecordOperationsOnAClosedTableThrowInsteadOfCrashing)
{
    Database db(path("LIST"), &engine);
    // Each of these needs an open table; on an object that never opened one they throw
    // DatabaseError.
    EXPECT_THROW(db.top(), DatabaseError);
    EXPECT_THROW(db.eof(), DatabaseError);
    EXPECT_THROW(db.recordBuffer(), DatabaseError);
    EXPECT_THROW(db.sort("DOSNAME"), DatabaseError);
    EXPECT_EQ(messageOf([&] { db.sort("DOSNAME"); }), "Attempt to sort an invalid database.");
}

TEST_F(DatabaseTest, Locate)
{
    Database db(path("TNAMES"), &engine);
    db.addField("TICKAREA", 'C', 20, 0);
    db.create();
    // locate returns true when it reaches the end without a match and false when it stops on one,
    // so an empty table yields true at once.
    EXPECT_TRUE(db.locate("TICKAREA", "DEFAULT", CaseCompare::ignoreCase));   // empty table
    for (const char* area : {"FIRST", "default  ", "  LAST"}) {
        db.appendBlank();
        db.field("TICKAREA").assign(area);
    }
    db.top();
    // Exact comparison does not take "default  " as a match, so the search runs off the end.
    EXPECT_TRUE(db.locate("TICKAREA", "DEFAULT", CaseCompare::exact));
    EXPECT_TRUE(db.eof());
    EXPECT_TRUE(db.locate("TICKAREA", "DEFAULT", CaseCompare::ignoreCase));   // already at the end
    db.top();
    EXPECT_FALSE(db.locate("TICKAREA", "DEFAULT", CaseCompare::ignoreCase));
    // The case-insensitive search from the top stops on record 2, the "default  " record.
    EXPECT_EQ(db.recordNumber(), 2);
    EXPECT_FALSE(db.locate("TICKAREA", "DEFAULT", CaseCompare::ignoreCase));   // from the current record
    EXPECT_EQ(db.recordNumber(), 2);
    db.skip(1);
    EXPECT_TRUE(db.locate("TICKAREA", "default", CaseCompare::ignoreCase));   // after the only match
    db.top();
    EXPECT_FALSE(db.locate("TICKAREA", "LAST", CaseCompare::exact));           // stripped both ends
    EXPECT_TRUE(db.locate("TICKAREA", " LAST", CaseCompare::exact));           // the value is not stripped
    db.close();
}

TEST_F(DatabaseTest, SortOrdersByRawBytesAndKeepsEqualKeysInOrder)
{
    makeList("LIST.DBF", {"b.ZIP", "C.ZIP", "A.ZIP", "C.ZIP", "B.ZIP"});
    Database db(path("LIST"), &engine);
    db.open();
    db.go(2);
    db.field("SIZE").assignLong(2);   // the first C.ZIP
    db.go(4);
    db.field("SIZE").assignLong(4);   // the second
    db.go(3);
    db.deleteRecord();                // deleted records take part
    db.sort("DOSNAME");
    // Bytes compare as raw values, so upper case sorts before lower case and "b.ZIP" ends last;
    // the two C.ZIP records keep their original order, as their SIZE values 2 then 4 show, and the
    // deletion mark moves with A.ZIP.
    EXPECT_EQ(names(db), (std::vector<std::string>{"*A.ZIP", "B.ZIP", "C.ZIP", "C.ZIP", "b.ZIP"}));
    EXPECT_EQ(names(db, "SIZE"), (std::vector<std::string>{"*1", "1", "2", "4", "1"}));
    db.close();
}

TEST_F(DatabaseTest, SortOfAnOrderedTableRewritesNothing)
{
    makeList("LIST.DBF", {"A.ZIP", "B.ZIP", "C.ZIP"});
    {
        // A date of last update long past: any record written would stamp today's over it.
        std::fstream file(path("LIST.DBF"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(1);
        file.write("\x5F\x01\x01", 3);
    }
    const std::string before = TemporaryDirectory::read(path("LIST.DBF"));
    Database db(path("LIST"), &engine);
    db.open();
    db.sort("DOSNAME");
    db.close();
    // Equal file contents show that neither the sort of already ordered records nor the close
    // wrote a record or the header.
    EXPECT_EQ(TemporaryDirectory::read(path("LIST.DBF")), before);
}

TEST_F(DatabaseTest, SortAndLongInsertionsTellTheIndexOnceNotRecordByRecord)
{
    makeList("LIST.DBF", {"C.ZIP", "B.ZIP", "A.ZIP"});
    Database db(path("LIST"), &engine);
    db.open();
    for (int i = 10; i < 30; ++i) appendFile(db, ("F" + std::to_string(i) + ".ZIP").c_str());
    // The counter is installed only after the flush, so it sees only what the sort and the inserts
    // report.
    db.flush();
    int changes = 0, rebuilds = 0;
    // The table takes ownership of the counter object; the counters it points to live in this test
    // and outlast the close at its end.
    db.handle()->setIndexMaintainer(std::make_unique<WriteCounter>(&changes, &rebuilds));
    db.sort("DOSNAME");   // two records trade places
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(names(db)[0], "A.ZIP");
    EXPECT_EQ(names(db)[2], "C.ZIP");

    db.go(2);
    db.insertBlank();   // 22 of 23 records move
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(rebuilds, 2);
    db.field("DOSNAME").assign("AB.ZIP");
    // After the first insert there are 24 records, so inserting at record 24 moves only that last
    // record down to 25.
    db.go(24);
    db.insertBlank();   // one record of 24 moves: the index is updated in place
    db.field("DOSNAME").assign("F28A.ZIP");
    db.top();
    EXPECT_EQ(changes, 3);   // AB.ZIP, the record that moved, F28A.ZIP
    EXPECT_EQ(rebuilds, 2);
    const std::vector<std::string> listed = names(db);
    // 23 records after the sort plus the two inserted blanks.
    ASSERT_EQ(listed.size(), 25u);
    EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 3),
              (std::vector<std::string>{"A.ZIP", "AB.ZIP", "B.ZIP"}));
    EXPECT_EQ(std::vector<std::string>(listed.end() - 3, listed.end()),
              (std::vector<std::string>{"F28.ZIP", "F28A.ZIP", "F29.ZIP"}));
    db.close();
}

TEST_F(DatabaseTest, SortOfAnEmptyTableLeavesItEmpty)
{
    makeList("LIST.DBF", {});
    Database db(path("LIST"), &engine);
    db.open();
    // Sorting zero records must neither fail nor add records.
    db.sort("DOSNAME");
    EXPECT_EQ(db.recordCount(), 0);
    db.close();
}

TEST_F(DatabaseTest, SortWithAnInstalledCompare)
{
    makeList("LIST.DBF", {"b.ZIP", "A.ZIP", "c.ZIP"});
    Database db(path("LIST"), &engine);
    db.open();
    // The compare gets the two keys and the field width n and returns negative, zero or positive
    // in the manner of memcmp; strncasecmp makes the order ignore case, unlike the raw-byte
    // default.
    db.sort("DOSNAME", [](const void* a, const void* b, size_t n) {
        return strncasecmp(static_cast<const char*>(a), static_cast<const char*>(b), n);
    });
    EXPECT_EQ(names(db), (std::vector<std::string>{"A.ZIP", "b.ZIP", "c.ZIP"}));
    db.close();
}

TEST_F(DatabaseTest, InsertBlankShiftsTheRecordsDown)
{
    makeList("LIST.DBF", {"ONE", "TWO", "THREE"});
    Database db(path("LIST"), &engine);
    db.open();
    db.go(1);
    db.insertBlank();
    // The blank takes record 1's place and stays current, pushing the three named records to 2
    // through 4.
    EXPECT_EQ(db.recordNumber(), 1);
    EXPECT_EQ(db.recordCount(), 4);
    EXPECT_EQ(names(db), (std::vector<std::string>{"", "ONE", "TWO", "THREE"}));
    db.go(4);
    // Skipping past record 4 reaches eof, where the next insert lands.
    db.skip(1);
    db.insertBlank();   // at the end of the file it simply appends
    EXPECT_EQ(names(db), (std::vector<std::string>{"", "ONE", "TWO", "THREE", ""}));
    db.close();
}

TEST_F(DatabaseTest, SkipResultsAndEof)
{
    makeList("LIST.DBF", {"ONE", "TWO"});
    Database db(path("LIST"), &engine);
    db.open();
    EXPECT_EQ(db.skip(1), 0);
    EXPECT_EQ(db.recordNumber(), 2);
    // Skipping from the last record returns non-zero and leaves the table at eof, whose record
    // number is one past the count: 3 for two records.
    EXPECT_NE(db.skip(1), 0);
    EXPECT_TRUE(db.eof());
    EXPECT_EQ(db.recordNumber(), 3);
    EXPECT_NE(db.skip(1), 0);   // no error state from skipping at the end
    EXPECT_EQ(db.skip(-1), 0);
    EXPECT_EQ(db.recordNumber(), 2);
    // Skipping back past the first record stops on record 1, not before it, still returns non-zero
    // and does not set eof.
    EXPECT_NE(db.skip(-5), 0);
    EXPECT_EQ(db.recordNumber(), 1);
    EXPECT_FALSE(db.eof());
    EXPECT_EQ(engine.errorCode(), 0);
    db.close();
}

TEST_F(DatabaseTest, RecordOperations)
{
    makeList("LIST.DBF", {"ONE", "TWO", "THREE"});
    Database db(path("LIST"), &engine);
    db.open();
    db.go(2);
    db.deleteRecord();
    EXPECT_TRUE(db.isDeleted());
    db.go(3);
    db.deleteRecord();
    db.recall();
    EXPECT_FALSE(db.isDeleted());
    db.go(1);
    db.appendStart();   // the buffer of record 1 becomes a new record
    db.field("DOSNAME").assign("FOUR");
    db.append();
    EXPECT_EQ(db.recordNumber(), 4);
    db.go(1);
    // blank fills the whole record buffer with spaces, the deletion flag byte included, so record
    // 1 ends up empty and not deleted.
    db.blank();
    EXPECT_EQ(std::string(db.recordBuffer(), db.recordWidth()), std::string(db.recordWidth(), ' '));
    db.close();
    db.open();
    EXPECT_EQ(names(db), (std::vector<std::string>{"", "*TWO", "THREE", "FOUR"}));
    // FOUR was made from record 1's buffer, SIZE of 1 included, before record 1 was blanked; the
    // blanked record shows an empty SIZE.
    EXPECT_EQ(names(db, "SIZE"), (std::vector<std::string>{"", "*1", "1", "1"}));
    // pack drops the deleted TWO record and closes the gap, leaving three records.
    db.pack();
    EXPECT_EQ(names(db), (std::vector<std::string>{"", "THREE", "FOUR"}));
    db.close();
}

TEST_F(DatabaseTest, ForEachRecordSeesThePendingChangeAndLeavesTheCurrentRecord)
{
    makeList("LIST.DBF", {"ONE", "TWO", "THREE"});
    Database db(path("LIST"), &engine);
    db.open();
    db.go(2);
    db.deleteRecord();   // pending in the record buffer
    // Offset of DOSNAME within a record, used to read the name out of the raw bytes the callback
    // receives.
    const auto nameAt = static_cast<std::size_t>(db.field("DOSNAME").contents() - db.recordBuffer());
    std::vector<std::string> seen;
    db.forEachRecord([&](long record, const char* bytes) {
        // Each entry joins the record number, the deletion flag byte (blank or "*") and the first
        // five bytes of DOSNAME.
        seen.push_back(std::to_string(record) + bytes[0] + std::string(bytes + nameAt, 5));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"1 ONE  ", "2*TWO  ", "3 THREE"}));
    EXPECT_EQ(db.recordNumber(), 2);
    EXPECT_TRUE(db.isDeleted());
    // A range visits the records of it that exist.
    std::vector<long> visited;
    // Ranges are clipped to existing records: 2 to 9 visits 2 and 3, 0 to 1 visits 1, and 3 to 2
    // visits nothing.
    for (const auto& [first, last] : {std::pair{2L, 9L}, std::pair{0L, 1L}, std::pair{3L, 2L}})
        db.forEachRecord(first, last, [&](long record, const char*) { visited.push_back(record); });
    EXPECT_EQ(visited, (std::vector<long>{2, 3, 1}));
    db.close();
}

TEST_F(DatabaseTest, CopyStructureMakesATableShapedLikeAnOpenOne)
{
    makeList("LIST.DBF", {"ONE"});
    Database source(path("LIST"), &engine);
    source.open();
    Database copy(path("COPY"), &engine);
    copy.addField("DROPPED", 'C', 1, 0);
    // copyStructure takes the place of the definition added before it: the created table matches
    // the source field for field, with no DROPPED field.
    copy.copyStructure(source);
    copy.create();
    ASSERT_EQ(copy.handle()->layout().size(), source.handle()->layout().size());
    for (size_t i = 0; i < copy.handle()->layout().size(); ++i) {
        const auto& a = copy.handle()->layout()[i];
        const auto& b = source.handle()->layout()[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.length, b.length);
        EXPECT_EQ(a.decimals, b.decimals);
    }
    // Whole-record copies between the two, as the list maintenance does.
    copy.appendBlank();
    memcpy(copy.recordBuffer(), source.recordBuffer(), source.recordWidth());
    // The bytes were copied straight into the buffer, so setChanged is called before the close
    // that is to write them.
    copy.setChanged();
    copy.close();
    copy.open();
    EXPECT_EQ(names(copy), (std::vector<std::string>{"ONE"}));
    copy.close();
    source.close();
}

TEST_F(DatabaseTest, ADamagedTableIsRefusedWithItsNameAndWhy)
{
    makeList("LIST.DBF", {"ONE", "TWO"});
    {
        std::fstream f(path("LIST.DBF"), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4);
        f.put(static_cast<char>(50));   // 50 records claimed
    }
    Database db(path("LIST"), &engine);
    std::string message = messageOf([&] { db.open(); });
    // rfind at position 0 checks that the message begins with the file name and the open failure,
    // and the record count claimed by the header is named after it.
    EXPECT_EQ(message.rfind(path("LIST.DBF") + " cannot be opened. ", 0), 0u) << message;
    EXPECT_NE(message.find("50 records"), std::string::npos) << message;
    EXPECT_GT(engine.errorCode(), 0);
}

TEST_F(DatabaseTest, AReadOnlyVersionRefusesChangesWithoutStoppingTheEngine)
{
    makeList("LIST.DBF", {"ONE"});
    {
        std::fstream f(path("LIST.DBF"), std::ios::in | std::ios::out | std::ios::binary);
        f.put(static_cast<char>(0x83));   // dBase III with memo: read, never written
    }
    Database db(path("LIST"), &engine);
    db.open();
    EXPECT_EQ(names(db), (std::vector<std::string>{"ONE"}));
    db.top();
    std::string message = messageOf([&] { db.field("DOSNAME").assign("X"); });
    EXPECT_NE(message.find("does not write"), std::string::npos) << message;
    EXPECT_STREQ(db.field("DOSNAME").text(), "ONE         ");
    // The refusal is a DatabaseError on that one assignment; the field keeps its old value and the
    // engine code stays 0.
    EXPECT_EQ(engine.errorCode(), 0);
    db.close();
}

TEST_F(DatabaseTest, AFailedReadStopsThatTableAndNoOther)
{
    {
        Database db(path("LIST"), &engine);
        defineFileList(db);
        db.create();
        for (int i = 0; i < 5000; ++i) appendFile(db, "FILE.ZIP");   // more than one read block
        db.close();
    }
    makeList("OTHER.DBF", {"ONE"});
    Database other(path("OTHER"), &engine);
    other.open();
    Database db(path("LIST"), &engine);
    db.open();
    // Cut the file under the open table, as a lost share or another program might.
    std::string file = path("LIST.DBF");
    // Cutting the file to 10 bytes leaves no record data under the open table.
    ASSERT_EQ(truncate(file.c_str(), 10), 0);
    // Record 5000 lies beyond what was read at open, so going there forces a read that now fails.
    EXPECT_THROW(db.go(5000), DatabaseError);
    // Everything on that table fails at once afterwards, naming the table.
    EXPECT_EQ(messageOf([&] { db.top(); }), path("LIST.DBF") + ": not used again after an earlier failure of this table.");
    EXPECT_THROW(db.eof(), DatabaseError);
    // The other tables go on, and the failed one is closed without being reported a second time.
    other.field("DOSNAME").assign("TWO");
    Database created(path("CREATED"), &engine);
    created.addField("X", 'C', 1, 0);
    EXPECT_NO_THROW(created.create());
    EXPECT_NO_THROW(created.close());
    EXPECT_NO_THROW(db.close());
    EXPECT_FALSE(db.isValid());
    EXPECT_NO_THROW(other.close());
    // Reopening shows that other's change was written by its close.
    other.open();
    EXPECT_STREQ(other.field("DOSNAME").text(), "TWO         ");
    other.close();
}

// The default context closes what is still open when the program ends.
TEST(DefaultEngineTest, ExitWritesPendingChanges)
{
    TemporaryDirectory dir;
    std::string name = dir / "LIST";
    // The child builds the table and exits without closing, so only the default context's cleanup
    // at exit can write the pending record; the parent then reads the file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Database db(name);
        db.addField("NAME", 'C', 8, 0);
        db.create();
        db.appendBlank();
        db.field("NAME").assign("PENDING");
        std::exit(0);   // no close: static destruction must write it
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that did not exit normally fails here rather than at the reads below.
    ASSERT_TRUE(WIFEXITED(status));
    Database db(name);
    db.open();
    EXPECT_EQ(db.recordCount(), 1);
    EXPECT_STREQ(db.field("NAME").text(), "PENDING ");
    db.close();
}

}  // namespace
