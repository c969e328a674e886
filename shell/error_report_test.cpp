/*
 * Checks both error reports against an in-memory screen. The box is read while it waits for its
 * key, because by the time reportError returns the screen has been restored. The line report is
 * read afterwards, together with where it leaves the cursor.
 */
#include "shell/error_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/ui_test_fixture.h"

namespace {
using ErrorReportTest = UiTest;

// The box as it stands while it waits for the key: the keyboard answers only after the test looked.
class WatchingKeyboard : public KeyboardDriver {
public:
    explicit WatchingKeyboard(MemoryScreen& display) : display_(display) {}
    // The box calls this when it waits for its key. It first copies all 25 rows, one cell inside
    // the box and one in its shadow, then answers 'y' so the box closes.
    int read(bool) override {
        for (int row = 0; row < 25; ++row) rows[row] = display_.model().rowText(row);
        attributeInBox = display_.attribute(30, 9);
        shadowAttribute = display_.attribute(61, 10);
        return 'y';
    }
    int peek() override { return 0; }
    void flush() override {}
    std::string rows[25];
    std::uint8_t attributeInBox = 0, shadowAttribute = 0;

private:
    MemoryScreen& display_;
};

class ErrorBoxTest : public UiTest {
protected:
    // watching is declared before watchingKeyboard, so it exists before it is wrapped; the global
    // keyboard is pointed at the wrapper so the box reads from it.
    ErrorBoxTest() : watching(display), watchingKeyboard(watching) { theKeyboard = &watchingKeyboard; }
    // The 40 text columns of the box, starting at column 20 (its frame starts at column 19).
    std::string inside(int row) const { return watching.rows[row].substr(20, 40); }
    WatchingKeyboard watching;
    Keyboard watchingKeyboard;
};

TEST_F(ErrorBoxTest, MessageRowsPromptAndFrame) {
    screen.paintDesktop("Quillon v1.000");
    screen.setCursor(5, 5);
    ScreenModel before = display.model();
    reportError(Error("Cannot sort TICs, no \"DEFAULT\" TIC area."));   // 40 characters
    EXPECT_EQ(watching.rows[6].substr(19, 11), "\xC9\xCD\xB5 ERROR \xC6");
    EXPECT_EQ(inside(7), std::string(40, ' '));
    // After the leading space only 39 of the 40 characters fit, so the final period wraps to row
    // 9.
    EXPECT_EQ(inside(8), " Cannot sort TICs, no \"DEFAULT\" TIC area");
    EXPECT_EQ(inside(9), "." + std::string(39, ' '));
    EXPECT_EQ(inside(10), " Press any key..." + std::string(23, ' '));
    EXPECT_EQ(watching.attributeInBox, 0x4F);
    EXPECT_EQ(watching.shadowAttribute, 0x08);
    // Afterwards every cell, the cursor and its shape are as before.
    EXPECT_EQ(0, std::memcmp(before.cells(), display.model().cells(), screenCells * 2));
    EXPECT_EQ(cursorColumn(), 5);
    EXPECT_EQ(cursorRow(), 5);
}

TEST_F(ErrorBoxTest, LineBreaksInTheMessageAndScrollingInsideTheBox) {
    reportError(Error("first\r\nsecond"));
    EXPECT_EQ(inside(8).substr(0, 7), " first ");
    // Only the first row gets the leading space that reportError prints; the text after the line
    // break starts at the box's edge.
    EXPECT_EQ(inside(9).substr(0, 7), "second ");
    EXPECT_EQ(inside(10).substr(0, 17), " Press any key...");

    reportError(Error("1\n2\n3\n4\n5\n6"));   // more rows than the box has: the earliest go first
    // The box has five text rows, 7 to 11. The empty first line, " 1", 2 to 6 and the prompt make
    // eight lines, so the first three scroll away, leaving 3 to 6 and the prompt.
    EXPECT_EQ(inside(7).substr(0, 2), "3 ");
    EXPECT_EQ(inside(10).substr(0, 2), "6 ");
    EXPECT_EQ(inside(11).substr(0, 17), " Press any key...");
}

TEST_F(ErrorBoxTest, EmptyMessage) {
    reportError(Error(""));
    // With no message, row 8 holds only the leading space and the prompt moves up to row 9.
    EXPECT_EQ(inside(8), std::string(40, ' '));
    EXPECT_EQ(inside(9).substr(0, 17), " Press any key...");
}

TEST_F(ErrorReportTest, LineReportGoesOnTheNextRowWithNoLineEndAfterIt) {
    screen.setCursor(30, 24);
    screen.write("last row");
    reportLine(DatabaseError::invalidField("HOMEDIR"));
    // Starting a new line below row 24, the last of the 25, scrolls the whole screen up by one.
    EXPECT_EQ(text(30, 23, 8), "last row");   // scrolled up by one
    EXPECT_EQ(text(0, 24, 24), "HOMEDIR: Invalid Field. ");
    EXPECT_EQ(cursorRow(), 24);
    // "HOMEDIR: Invalid Field." is 23 characters, and the cursor stays right after it because no
    // line end follows.
    EXPECT_EQ(cursorColumn(), 23);
    reportLine(Error("two\r\nrows"));
    // The CR LF inside the message starts another row, scrolling once more.
    EXPECT_EQ(text(0, 23, 4), "two ");
    EXPECT_EQ(text(0, 24, 5), "rows ");
}
}  // namespace
