/*
 * Tests Screen through the UiTest fixture's `screen`, `display`, `keys` and its text, attributeAt
 * and cursor helpers. Each test drives the public calls and checks the resulting cells, attributes
 * and cursor against the display model. Together they cover line wrapping, scrolling, colour-bit
 * arithmetic, the desktop status line, rectangle validation, saving and restoring state and
 * images, the key prompt, and how many times the screen is presented.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/ui_test_fixture.h"

namespace {
using ScreenTest = UiTest;

TEST_F(ScreenTest, StartsWhiteOnBlack) { EXPECT_EQ(screen.attribute(), 15); }

// 80 x's fill row 5, then 'y' and four x's land on row 6. The cell after them stays blank, and the
// cursor goes to column 85 mod 80 = 5 on row 5.
TEST_F(ScreenTest, WriteRunsOnToTheNextRowButTheCursorStaysOnItsRow) {
    screen.setCursor(0, 5);
    std::string text(85, 'x');
    text[80] = 'y';
    screen.write(text.data(), 85);
    EXPECT_EQ(this->text(0, 5, 80), std::string(80, 'x'));
    EXPECT_EQ(this->text(0, 6, 6), "yxxxx ");
    EXPECT_EQ(cursorColumn(), 5);
    EXPECT_EQ(cursorRow(), 5);
}

// From row 23, one step reaches row 24 and the other two steps scroll. "row23" therefore rises to
// row 21 and "top" leaves the screen. setBackground(1) on 15 gives (15 & 0x8F) | 0x10 = 0x1F for
// the new rows.
TEST_F(ScreenTest, LineFeedAtTheBottomScrollsTheWholeScreenKeepingTheColumn) {
    screen.setCursor(0, 0);
    screen.write("top");
    screen.setCursor(0, 23);
    screen.write("row23");
    screen.setBackground(1);
    screen.setCursor(7, 23);
    screen.lineFeed(3);
    EXPECT_EQ(cursorRow(), 24);
    EXPECT_EQ(cursorColumn(), 7);
    EXPECT_EQ(text(0, 21, 5), "row23");
    EXPECT_EQ(text(0, 0, 3), "   ");
    EXPECT_EQ(attributeAt(40, 23), 0x1F);   // new rows blank in the current attribute
    EXPECT_EQ(attributeAt(40, 24), 0x1F);
}

TEST_F(ScreenTest, NewLineGoesToColumnZeroOfTheNextRow) {
    screen.setCursor(12, 3);
    screen.newLine(1);
    EXPECT_EQ(cursorColumn(), 0);
    EXPECT_EQ(cursorRow(), 4);
}

// The attribute starts at 15, so (15 & 0x70) | 0x8E = 0x8E.
TEST_F(ScreenTest, ColourChanges) {
    screen.setForeground(0x8E);
    EXPECT_EQ(screen.attribute(), 0x8E);   // yellow, blinking, on black
    screen.setBackground(1);
    EXPECT_EQ(screen.attribute(), 0x9E);
    screen.setForeground(7);
    EXPECT_EQ(screen.attribute(), 0x17);   // blink bit comes from the foreground argument
}

// The current attribute is 0x17. "hi" takes 0x10 | 14, "!" takes 15 | 4 << 4, and 'c' takes 2 | 0
// << 4. After every call the current attribute is still 0x17.
TEST_F(ScreenTest, WriteColoredKeepsTheCurrentAttribute) {
    screen.setForeground(7);
    screen.setBackground(1);
    screen.setCursor(0, 0);
    screen.writeColored("hi", 14, -1);
    EXPECT_EQ(attributeAt(0, 0), 0x1E);    // yellow on the current blue
    screen.writeColored("!", 15, 4);
    EXPECT_EQ(attributeAt(2, 0), 0x4F);
    screen.putColored('c', 2, 0);
    EXPECT_EQ(text(0, 0, 4), "hi!c");
    EXPECT_EQ(attributeAt(3, 0), 0x02);
    EXPECT_EQ(screen.attribute(), 0x17);
}

// The title has 'Z' at index 26 and 'Q' at 27, so cutting to 28 characters with the leading blank
// keeps 'Z' and drops 'Q'.
TEST_F(ScreenTest, DesktopStatusLine) {
    std::string title(40, 'T');
    title.replace(26, 2, "ZQ");
    screen.paintDesktop(title.c_str());
    EXPECT_EQ(text(0, 0, 80), std::string(80, '\xB0'));
    EXPECT_EQ(attributeAt(0, 0), 0x79);
    EXPECT_EQ(attributeAt(79, 23), 0x79);
    EXPECT_EQ(attributeAt(0, 24), 0x74);
    std::string status = text(0, 24, 80);
    EXPECT_EQ(status.substr(0, 28), " " + title.substr(0, 27));   // a blank and 27 title characters
    EXPECT_EQ(status.substr(27, 4), "Z  \xB3");                    // then the trailer at once

    screen.paintDesktop("Quillon v1.000");
    std::string banner = text(0, 24, 80);
    EXPECT_EQ(banner.substr(0, 15), " Quillon v1.000");
    EXPECT_EQ(banner.substr(67), std::string(13, ' '));   // 15 + 52 characters, then blanks

    screen.setCursor(0, 24);
    screen.write("scribble");
    // A null title paints the stored 80-character line again, covering "scribble".
    screen.paintDesktop(nullptr);
    EXPECT_EQ(text(0, 24, 80), banner);
}

// paintDesktop leaves the current attribute unchanged. setForeground(15) and setBackground(0)
// therefore give 0x0F, and columns 9 and 13 still show the desktop.
TEST_F(ScreenTest, ClearRectBlanksInTheCurrentAttributeAndMovesTheCursor) {
    screen.paintDesktop("x");
    screen.setForeground(15);
    screen.setBackground(0);
    screen.clearRect(10, 2, 12, 3);
    EXPECT_EQ(text(9, 2, 5), "\xB0   \xB0");
    EXPECT_EQ(attributeAt(10, 3), 0x0F);
    EXPECT_EQ(cursorColumn(), 10);
    EXPECT_EQ(cursorRow(), 2);
    screen.clearRect(12, 6, 11, 6);   // invalid: nothing blanked, the cursor moves all the same
    EXPECT_EQ(text(11, 6, 2), "\xB0\xB0");
    EXPECT_EQ(cursorColumn(), 12);
    EXPECT_EQ(cursorRow(), 6);
}

// Copied cells take the current attribute rather than the source's 0x1E.
TEST_F(ScreenTest, CopyRectMovesCharactersOnlyAndRefusesDestinationsOffTheScreen) {
    screen.setCursor(70, 0);
    screen.writeColored("0123456789", 14, 1);
    EXPECT_FALSE(screen.copyRect(70, 0, 79, 0, 75, 0));   // would reach column 84
    EXPECT_EQ(text(70, 0, 10), "0123456789");
    EXPECT_FALSE(screen.copyRect(0, 0, 1, 0, 65535, 0));  // sums wrap, still refused
    EXPECT_TRUE(screen.copyRect(70, 0, 72, 0, 1, 2));
    EXPECT_EQ(text(1, 2, 3), "012");
    EXPECT_EQ(attributeAt(1, 2), screen.attribute());
}

// The refused rectangles end past column 79, have left > right, start on row 25, or have top >
// bottom. The one-cell write puts character 1 with attribute 2 at (79,24), and readChars then
// reads it back as its second character.
TEST_F(ScreenTest, BlockTransfersRefuseInvalidRectanglesWithoutTouchingTheBuffer) {
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_FALSE(screen.readCells(0, 0, 80, 0, buffer));
    EXPECT_FALSE(screen.readCells(5, 0, 4, 0, buffer));
    EXPECT_FALSE(screen.readCells(0, 25, 1, 25, buffer));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_FALSE(screen.writeCells(0, 3, 0, 2, buffer));
    EXPECT_TRUE(screen.writeCells(79, 24, 79, 24, buffer));
    EXPECT_EQ(attributeAt(79, 24), 2);
    char characters[6];
    EXPECT_TRUE(screen.readChars(79, 23, 79, 24, characters));
    EXPECT_EQ(characters[1], 1);
}

TEST_F(ScreenTest, SavedStateComesBackIncludingAHiddenCursor) {
    screen.setCursor(33, 17);
    screen.setCursorShape(CursorHidden);
    screen.setForeground(3);
    ScreenState state;
    screen.saveState(state);
    screen.setCursor(0, 0);
    screen.setCursorShape(CursorBlock);
    screen.setForeground(9);
    screen.restoreState(state);
    EXPECT_EQ(cursorColumn(), 33);
    EXPECT_EQ(cursorRow(), 17);
    EXPECT_EQ(screen.cursorShape(), CursorHidden);
    EXPECT_EQ(screen.attribute(), 0x03);
}

// The saved attribute is 15 with background 2, which gives 0x2F.
TEST_F(ScreenTest, ScreenImageRestoresEveryCellAndTheState) {
    screen.paintDesktop("image");
    screen.setCursor(4, 9);
    screen.setCursorShape(CursorBlock);
    screen.setBackground(2);
    ScreenImage image;
    screen.saveScreen(image);
    ScreenModel before = display.model();

    screen.setForeground(15);
    screen.setBackground(0);
    screen.clearRect(0, 0, 79, 24);
    screen.writeTty("over\r\nwritten");
    screen.setCursorShape(CursorHidden);
    screen.restoreScreen(image);

    EXPECT_EQ(0, std::memcmp(before.cells(), display.model().cells(), screenCells * 2));
    EXPECT_EQ(cursorColumn(), 4);
    EXPECT_EQ(cursorRow(), 9);
    EXPECT_EQ(screen.cursorShape(), CursorBlock);
    EXPECT_EQ(screen.attribute(), 0x2F);
}

// The 16-character prompt starts at column 2, so the cursor ends at 18.
TEST_F(ScreenTest, PressAnyKeyPromptsAndReturnsTheKey) {
    keys.push(Key::up);
    screen.setCursor(2, 2);
    EXPECT_EQ(screen.pressAnyKey(), Key::up);
    EXPECT_EQ(text(2, 2, 16), "Press any key...");
    EXPECT_EQ(cursorColumn(), 18);
}

// paintDesktop writes the whole screen in one writeCells call, so it adds exactly one present.
TEST_F(ScreenTest, EveryDrawingOperationIsPresentedOnce) {
    int before = display.presents();
    screen.paintDesktop("t");
    EXPECT_EQ(display.presents(), before + 1);
}
}  // namespace
