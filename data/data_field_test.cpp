/*
 * Tests DataField against a real table in a temporary directory, created in SetUp with one field
 * of each type and width the cases need and one blank record, so every case reads and writes
 * record 1. Most tests run a table of cases through one field at a time and compare the exact
 * stored bytes, which store() and stored() handle raw, past assign's conversions. Because
 * Database::field() returns one shared accessor that each call re-points, tests that hold a field
 * across another lookup take a DataField copy. The last test forks a child so that charAt's
 * failing assertion can end a process and be checked.
 */
#include "data/data_field.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "data/database.h"
#include "errors/error.h"
#include "testing/temporary_directory.h"
#include "xbase/table.h"

namespace {

class DataFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.addField("NAME", 'C', 5, 0);
        db.addField("NUM", 'N', 4, 0);
        db.addField("SMALL", 'N', 2, 0);
        db.addField("AMOUNT", 'N', 7, 2);
        db.addField("RATE", 'F', 6, 1);
        // DAY and FLAG are given length 0; the Properties test shows the table widens them to 8
        // and 1 anyway.
        db.addField("DAY", 'D', 0, 0);
        db.addField("FLAG", 'L', 0, 0);
        db.addField("ONE", 'C', 1, 0);
        db.addField("WIDE", 'C', 254, 0);
        db.create();
        // Without a current record, contents() would have no buffer to point into.
        db.appendBlank();
    }
    void TearDown() override { db.close(); }

    // The stored text of a field, as bytes.
    std::string stored(const char* name) { return std::string(db.field(name).contents(), db.field(name).length()); }
    // Writes the bytes exactly as given, skipping the conversions assign would apply, and marks
    // the record changed so it counts as a real edit.
    void store(const char* name, const std::string& raw)
    {
        DataField& f = db.field(name);
        // The raw text must fill the field exactly; on a mismatch ASSERT_EQ returns only from this
        // helper, leaving the field unwritten.
        ASSERT_EQ(raw.size(), static_cast<size_t>(f.length()));
        memcpy(f.contents(), raw.data(), raw.size());
        f.markChanged();
    }

    // The members are built in this order and destroyed in reverse, so the table's files go before
    // the directory that holds them and the Database goes before the engine it points to.
    TemporaryDirectory dir;
    EngineContext engine;
    Database db{dir / "FIELDS", &engine};
};

TEST_F(DataFieldTest, Properties)
{
    EXPECT_EQ(db.field("RATE").type(), 'N');   // F reads as N
    EXPECT_EQ(db.field("RATE").decimals(), 1);
    EXPECT_EQ(db.field("DAY").length(), 8);     // fixed widths whatever was given
    EXPECT_EQ(db.field("FLAG").length(), 1);
    EXPECT_EQ(db.field("AMOUNT").decimals(), 2);
    EXPECT_EQ(db.field("NAME").decimals(), 0);
}

TEST_F(DataFieldTest, AssignTextStoresByPositionOnly)
{
    struct Case {
        const char* field;
        const char* given;
        const char* stored;
    } cases[] = {
        {"NAME", "AB", "AB   "},
        {"NAME", "ABCDEFG", "ABCDE"},
        {"NAME", "", "     "},
        {"NUM", "12", "12  "},             // text is never justified
        {"DAY", "12/31/95", "19951231"},
        {"DAY", "12-31-95", "19951231"},
        {"DAY", "19951231", "19951231"},
        {"DAY", "01/01/05", "19050101"},
        {"DAY", "20240309", "20240309"},
        {"DAY", "12/3/95", "195 123/"},    // too short: padded with blanks, never read past its end
        {"DAY", "1/2/1995", "1/2/1995"},   // no separator in third place: stored as given
        {"FLAG", "Yes", "Y"},
    };
    // Every case writes over the same record, so each check sees only its own assign; the streamed
    // text names the failing case.
    for (const Case& c : cases) {
        db.field(c.field).assign(c.given);
        EXPECT_EQ(stored(c.field), c.stored) << c.field << " <- \"" << c.given << "\"";
    }
}

TEST_F(DataFieldTest, AssignNumbers)
{
    struct Case {
        const char* field;
        long value;
        const char* stored;
    } cases[] = {
        {"NUM", 12, "  12"},     {"SMALL", -5, "-5"},     {"SMALL", 123, "**"},   {"SMALL", -12, "**"},
        {"NUM", 0, "   0"},      {"NUM", 9999, "9999"},   {"AMOUNT", 12, "     12"},   // no decimal point
        {"FLAG", 7, "Y"},        {"FLAG", 0, "N"},        {"FLAG", -1, "Y"},
        {"NAME", 123, "  123"},
    };
    for (const Case& c : cases) {
        db.field(c.field).assignLong(c.value);
        EXPECT_EQ(stored(c.field), c.stored) << c.field << " <- " << c.value;
    }
}

TEST_F(DataFieldTest, AssignDoubles)
{
    struct Case {
        const char* field;
        double value;
        const char* stored;
    } cases[] = {
        {"AMOUNT", 12.5, "  12.50"},   {"AMOUNT", -3.14159, "  -3.14"}, {"AMOUNT", 1234.567, "1234.57"},
        {"AMOUNT", 12345.6, "*******"}, {"AMOUNT", NAN, "*******"},      {"AMOUNT", INFINITY, "*******"},
        {"NUM", 12.7, "  13"},         {"RATE", 0.25, "   0.2"},        {"FLAG", 1.0, "1"},   {"FLAG", 10.0, "*"},
    };
    for (const Case& c : cases) {
        db.field(c.field).assignDouble(c.value);
        EXPECT_EQ(stored(c.field), c.stored) << c.field << " <- " << c.value;
    }
}

TEST_F(DataFieldTest, ReadNumbers)
{
    struct Case {
        const char* field;
        const char* raw;
        long asLong;
        double asDouble;
    } cases[] = {
        {"NUM", " 42 ", 42, 42},     {"NUM", "4x2 ", 4, 4},        {"NUM", "    ", 0, 0},
        {"NUM", "-7  ", -7, -7},     {"NUM", "+3  ", 3, 3},        {"NUM", "****", 0, 0},
        {"AMOUNT", "  12.75", 12, 12.75}, {"AMOUNT", "1e3    ", 1, 1000}, {"AMOUNT", "nan    ", 0, 0},
        {"AMOUNT", "  -.5  ", 0, -0.5},   {"AMOUNT", "0x10   ", 0, 0},
        {"FLAG", "t", 1, 0},         {"FLAG", "Y", 1, 0},          {"FLAG", "F", 0, 0},  {"FLAG", "?", 0, 0},
    };
    for (const Case& c : cases) {
        store(c.field, c.raw);
        EXPECT_EQ(db.field(c.field).asLong(), c.asLong) << c.field << " \"" << c.raw << "\"";
        EXPECT_DOUBLE_EQ(db.field(c.field).asDouble(), c.asDouble) << c.field << " \"" << c.raw << "\"";
    }
}

TEST_F(DataFieldTest, GetStripsBlanksOnlyAndReadsDatesByPosition)
{
    std::string text;
    store("NAME", " A B ");
    db.field("NAME").get(text, StripMode::both);
    EXPECT_EQ(text, "A B");
    db.field("NAME").get(text, StripMode::trailing);
    EXPECT_EQ(text, " A B");
    db.field("NAME").get(text, StripMode::leading);
    EXPECT_EQ(text, "A B ");
    store("NAME", "\tA   ");
    db.field("NAME").get(text, StripMode::both);
    EXPECT_EQ(text, "\tA");   // a tab is not a blank

    // Dates are read by position from CCYYMMDD, so a blank date still gets its slashes.
    store("DAY", "19951231");
    db.field("DAY").get(text, StripMode::both);
    EXPECT_EQ(text, "12/31/95");
    store("DAY", "20240309");
    db.field("DAY").get(text, StripMode::both);
    EXPECT_EQ(text, "03/09/24");
    store("DAY", "        ");
    db.field("DAY").get(text, StripMode::both);
    EXPECT_EQ(text, "  /  /  ");
}

TEST_F(DataFieldTest, TextIsOneSharedBuffer)
{
    db.field("NAME").assign("FIRST");
    db.field("ONE").assign("X");
    // Both calls return the same buffer, so the second read overwrites the text the first pointer
    // shows.
    const char* first = db.field("NAME").text();
    const char* second = db.field("ONE").text();
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "X");
    // 300 characters are cut to WIDE's 254, which shows the shared buffer holds a full field plus
    // its NUL.
    db.field("WIDE").assign(std::string(300, 'W'));
    EXPECT_EQ(strlen(db.field("WIDE").text()), 254u);
}

TEST_F(DataFieldTest, FirstCharAndCharAt)
{
    store("ONE", " ");
    // A blank is returned as it is; only a field of length 0 gives 0.
    EXPECT_EQ(db.field("ONE").firstChar(), ' ');
    store("NUM", " 1  ");
    EXPECT_EQ(db.field("NUM").charAt(1), '1');
}

TEST_F(DataFieldTest, AssignFromAnotherField)
{
    struct Case {
        const char* target;
        const char* source;
        const char* sourceRaw;
        const char* stored;
    } cases[] = {
        {"FLAG", "NAME", "Yes  ", "Y"},       {"FLAG", "NAME", "true ", "Y"},   {"FLAG", "NAME", "no   ", "N"},
        {"NUM", "AMOUNT", "  12.75", "  12"}, {"NUM", "FLAG", "T", "   1"},     {"NUM", "FLAG", "n", "   0"},
        {"DAY", "NAME", "12/31", "19  1231"}, {"NAME", "NUM", "  42", "  42 "}, {"NAME", "DAY", "19951231", "19951"},
    };
    for (const Case& c : cases) {
        store(c.source, c.sourceRaw);
        // A copy is needed: the next db.field() call re-points the shared accessor to the target,
        // while the copy stays on the source field.
        DataField source = db.field(c.source);
        db.field(c.target).assign(source);
        EXPECT_EQ(stored(c.target), c.stored) << c.target << " <- " << c.source << " \"" << c.sourceRaw << "\"";
    }
}

TEST_F(DataFieldTest, DateFromADateFieldKeepsItsStoredForm)
{
    // The copy is taken before the store and still reads DAY's current bytes when assign runs.
    DataField source = db.field("DAY");
    store("DAY", "19991231");
    db.field("DAY").assign(source);   // CCYYMMDD stays as it is
    EXPECT_EQ(stored("DAY"), "19991231");
}

TEST_F(DataFieldTest, NullAssignmentChangesNothing)
{
    // Flushing first clears the changed flag, so the second check shows that the failed assign did
    // not mark the record.
    db.flush();
    EXPECT_FALSE(db.handle()->changed());
    std::string message;
    try {
        db.field("NAME").assign(static_cast<const char*>(nullptr));
    } catch (const DatabaseError& e) {
        message = e.message();
    }
    EXPECT_EQ(message, "Tried to assign a NULL pointer to DataField");
    EXPECT_FALSE(db.handle()->changed());
}

TEST_F(DataFieldTest, CopiesStayOnTheirFieldWhenTheTableAccessorMoves)
{
    store("NAME", "ALPHA");
    DataField copy = db.field("NAME");
    // Only the table's shared accessor moves to NUM; the copy stays on NAME.
    db.field("NUM");
    EXPECT_EQ(copy.name(), "NAME");
    EXPECT_STREQ(copy.text(), "ALPHA");
    DataField unbound;
    EXPECT_FALSE(unbound.isBound());
    EXPECT_THROW(unbound.text(), DatabaseError);
}

TEST_F(DataFieldTest, AnAccessorOfAClosedTableThrows)
{
    DataField copy = db.field("NAME");
    db.close();
    EXPECT_THROW(copy.text(), DatabaseError);
    // The table is reopened so the fixture is left as the other tests leave it.
    db.open();
}

TEST_F(DataFieldTest, WritesGoToTheCurrentRecord)
{
    db.field("NAME").assign("ONE");
    // The new record becomes current, so the next assign goes to record 2 while record 1 keeps
    // "ONE" padded to five.
    db.appendBlank();
    db.field("NAME").assign("TWO");
    db.go(1);
    EXPECT_STREQ(db.field("NAME").text(), "ONE  ");
    db.go(2);
    EXPECT_STREQ(db.field("NAME").text(), "TWO  ");
}

// charAt past the end is a programming error: the assertion report, then an abnormal end.
TEST(DataFieldAssertionTest, CharAtPastTheEndEndsTheProgram)
{
    TemporaryDirectory dir;
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child sends its standard output and error into the pipes so the parent can compare the
    // exact texts.
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        EngineContext engine;
        Database db(dir / "T", &engine);
        db.addField("ENTRYTYPE", 'N', 2, 0);
        db.create();
        db.appendBlank();
        // ENTRYTYPE is 2 wide, so index 2 fails i < length() and the program should end here with
        // code 255.
        db.field("ENTRYTYPE").charAt(2);
        // Reached only when the assertion does not end the program; the resulting status 0 then
        // fails the exit-code check.
        std::_Exit(0);
    }
    // The parent closes its copies of the write ends so that read() returns 0 once the child is
    // gone.
    close(out[1]);
    close(err[1]);
    auto drain = [](int fd) {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
        close(fd);
        return text;
    };
    std::string stdoutText = drain(out[0]);
    std::string stderrText = drain(err[0]);
    int status = 0;
    // The child is reaped only after both pipes are drained, and its status is then checked.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(stderrText, "Assertion failed: i < len(), file datfield, line 50\n");
    EXPECT_EQ(stdoutText, "ABNORMAL TERMINATION\r\n");
}

}  // namespace
