/*
 * Tests TextWindow and FramedTextWindow against the fixture's screen model: each test builds a
 * window, writes, prints, prompts, or opens and closes it, then reads characters and attributes
 * back by screen column and row. The TextWindow tests share one 40-by-5 rectangle at columns
 * 20-59, rows 7-11, so an expected screen column is the window column plus 20 and a screen row is
 * the window line plus 7. Keys for promptAnyKey come from the fixture's `keys` list. One framed
 * test copies the whole screen before opening and compares it after closing, to check that every
 * cell under frame and shadow comes back.
 */
#include "ui/text_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/ui_test_fixture.h"

namespace {
using TextWindowTest = UiTest;

// A 40-column, 5-row window at columns 20-59, rows 7-11.
TextWindow makeWindow() { return TextWindow(20, 7, 59, 11); }

TEST_F(TextWindowTest, TextWrapsAtTheRightEdge) {
    TextWindow window = makeWindow();
    std::string text(45, 'a');
    text[40] = 'b';
    window.writeText(text);
    EXPECT_EQ(this->text(20, 7, 40), std::string(40, 'a'));
    // The sixth cell is still blank, so the text stopped after its 45 characters.
    EXPECT_EQ(this->text(20, 8, 6), "baaaa ");
    EXPECT_EQ(window.column(), 5);
    EXPECT_EQ(window.line(), 1);
    EXPECT_EQ(attributeAt(20, 7), 0x1E);
}

TEST_F(TextWindowTest, TextThatFillsTheLineLeavesTheCursorOnTheNextLine) {
    TextWindow window = makeWindow();
    window.writeText(std::string(40, 'x'));
    EXPECT_EQ(window.column(), 0);
    EXPECT_EQ(window.line(), 1);
}

// Cursor, cursor shape and attribute (foreground 2 gives 0x02) are set first, so the checks show
// that writeText and clear both put them back.
TEST_F(TextWindowTest, WritingLeavesTheScreensStateAlone) {
    screen.setCursor(3, 3);
    screen.setCursorShape(CursorBlock);
    screen.setForeground(2);
    TextWindow window = makeWindow();
    window.writeText("hello");
    window.clear();
    EXPECT_EQ(cursorColumn(), 3);
    EXPECT_EQ(cursorRow(), 3);
    EXPECT_EQ(screen.cursorShape(), CursorBlock);
    EXPECT_EQ(screen.attribute(), 0x02);
}

TEST_F(TextWindowTest, ScrollingAtTheBottomMovesOnlyTheRectangle) {
    screen.paintDesktop("t");
    TextWindow window = makeWindow();
    window.clear();
    for (int line = 0; line < 5; ++line) window.print(("line " + std::to_string(line) + "\n").c_str());
    EXPECT_EQ(text(20, 7, 7), "line 1 ");
    EXPECT_EQ(text(20, 10, 7), "line 4 ");
    EXPECT_EQ(text(20, 11, 7), "       ");
    EXPECT_EQ(attributeAt(59, 11), 0x1E);
    EXPECT_EQ(text(19, 7, 1), "\xB0");     // outside the rectangle nothing moved
    EXPECT_EQ(text(60, 11, 1), "\xB0");
    EXPECT_EQ(attributeAt(19, 11), 0x79);
}

TEST_F(TextWindowTest, PrintBreaksAtLineFeedsAndDropsCarriageReturns) {
    TextWindow window = makeWindow();
    window.print("one\r\ntwo\nthree");
    EXPECT_EQ(text(20, 7, 4), "one ");
    EXPECT_EQ(text(20, 8, 4), "two ");
    EXPECT_EQ(text(20, 9, 6), "three ");
    EXPECT_EQ(window.line(), 2);
    window.print("end\n");
    EXPECT_EQ(window.line(), 3);
    EXPECT_EQ(window.column(), 0);
}

TEST_F(TextWindowTest, PrintExpandsTabsFromTheWindowColumn) {
    TextWindow window = makeWindow();
    // Starting at column 3 shows that tab stops count from the window column, not from the start
    // of the printed text.
    window.writeText("abc");
    std::string text = "\tx\ty";
    // print rewrites its argument in place, so afterwards `text` holds the blanks that replaced
    // each tab.
    window.print(text);
    EXPECT_EQ(text, "     x       y");   // 5 blanks to column 8, then 7 to column 16
    EXPECT_EQ(this->text(20, 7, 18), "abc     x       y ");
}

// 'y' is echoed at column 36 (20 + 16, right after the 16-character prompt) in the window's
// colours. The up key is returned, but its cell stays blank.
TEST_F(TextWindowTest, PromptEchoesLettersAndDigitsButNotOtherKeys) {
    TextWindow window = makeWindow();
    keys = {'y'};
    EXPECT_EQ(window.promptAnyKey(), 'y');
    EXPECT_EQ(text(20, 7, 17), "Press any key...y");
    EXPECT_EQ(attributeAt(36, 7), 0x1E);
    EXPECT_EQ(window.column(), 16);   // the echo does not advance the window cursor

    // A new line puts the second prompt on row 8, where its blank echo cell can be checked.
    window.nextLine();
    keys = {Key::up};
    EXPECT_EQ(window.promptAnyKey(), Key::up);
    EXPECT_EQ(text(20, 8, 17), "Press any key... ");
}

// The desktop plus coloured text where the shadow will fall is copied as `before`. open draws the
// frame (corner at 19, 6) and the shadow (attribute 8 at 62, 13), and close must restore every
// cell byte for byte.
TEST_F(TextWindowTest, FramedWindowOpenAndCloseLeaveTheScreenAsItWas) {
    screen.paintDesktop("t");
    screen.setCursor(0, 0);
    screen.writeColored("under the shadow", 12, 3);
    ScreenModel before = display.model();
    FramedTextWindow window;
    window.frame().setTitle("EDIT");
    window.open();
    EXPECT_EQ(text(19, 6, 1), "\xC9");
    EXPECT_EQ(attributeAt(62, 13), 0x08);
    window.print("inside");
    EXPECT_EQ(text(20, 7, 6), "inside");
    window.close();
    // Two bytes per cell, character and attribute, so screenCells * 2 compares the whole screen.
    EXPECT_EQ(0, std::memcmp(before.cells(), display.model().cells(), screenCells * 2));
    window.close();   // a second close has nothing to put back
    EXPECT_EQ(0, std::memcmp(before.cells(), display.model().cells(), screenCells * 2));
}

// A text area at 10-29 by 3-5 gets a frame at 9-30 by 2-6. setColors(15, 4) gives 15 | 4 << 4 =
// 0x4F to both frame and text, and the two shadow columns start at 31.
TEST_F(TextWindowTest, FramedWindowColoursFrameAndTextAlike) {
    FramedTextWindow window(10, 3, 29, 5);
    window.setColors(15, 4);
    window.open();
    window.clear();
    window.writeText("x");
    EXPECT_EQ(attributeAt(9, 2), 0x4F);    // frame
    EXPECT_EQ(attributeAt(10, 3), 0x4F);   // text
    EXPECT_EQ(attributeAt(31, 3), 0x08);   // shadow right of the frame (columns 31-32)
}
}  // namespace
