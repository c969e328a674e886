/*
 * Tests Window drawing on the fixture's screen model: border characters, colours, where the shadow
 * falls and how it shrinks at the screen's edges, the title in the top border, and a box that is
 * not drawn when it lies off the screen. Most tests paint the desktop first, so cells under the
 * shadow have a known character and attribute to compare against.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/ui_test_fixture.h"

namespace {
using WindowTest = UiTest;

// The default box covers 19-60 by 6-12, with 40 interior cells on each row between the border
// cells.
TEST_F(WindowTest, DefaultBoxWithShadowRightAndBelow) {
    screen.paintDesktop("w");
    Window window;
    window.draw();
    EXPECT_EQ(text(19, 6, 42), "\xC9" + std::string(40, '\xCD') + "\xBB");
    EXPECT_EQ(text(19, 9, 42), "\xBA" + std::string(40, ' ') + "\xBA");
    EXPECT_EQ(text(19, 12, 42), "\xC8" + std::string(40, '\xCD') + "\xBC");
    EXPECT_EQ(attributeAt(19, 6), 0x1E);
    EXPECT_EQ(attributeAt(40, 9), 0x1E);
    // Right shadow: columns 61-62 on rows 7-12, the desktop's characters kept, darkened.
    EXPECT_EQ(attributeAt(61, 6), 0x79);
    for (int row = 7; row <= 12; ++row) {
        EXPECT_EQ(attributeAt(61, row), 0x08);
        EXPECT_EQ(attributeAt(62, row), 0x08);
    }
    EXPECT_EQ(text(61, 9, 2), "\xB0\xB0");
    EXPECT_EQ(attributeAt(63, 9), 0x79);
    // Bottom shadow: row 13 from column 20 to 62.
    EXPECT_EQ(attributeAt(19, 13), 0x79);
    // Column 19 keeps its attribute because the bottom shadow starts one column right of the box.
    EXPECT_EQ(attributeAt(20, 13), 0x08);
    EXPECT_EQ(attributeAt(62, 13), 0x08);
    EXPECT_EQ(attributeAt(63, 13), 0x79);
    EXPECT_EQ(attributeAt(40, 14), 0x79);
}

TEST_F(WindowTest, ShadowShrinksAtTheEdgesOfTheScreen) {
    struct Case {
        std::uint16_t right, bottom;
        int columns, rows;
    };
    // Right 77, 78 and 79 leave 2, 1 and 0 shadow columns. Bottom 22 still gets a shadow row on
    // row 23; bottoms 23 and 24 get none.
    const Case cases[] = {{77, 10, 2, 1}, {78, 10, 1, 1}, {79, 10, 0, 1}, {50, 21, 2, 1}, {50, 22, 2, 1},
                          {50, 23, 2, 0}, {50, 24, 2, 0}};
    for (const Case& c : cases) {
        Window window(10, 5, c.right, c.bottom);
        EXPECT_EQ(window.shadowColumns(), c.columns) << c.right;
        EXPECT_EQ(window.shadowRows(), c.rows) << c.bottom;
        // imageSize counts cells: right 77, bottom 10 gives (68 + 2) * (6 + 1) = 490.
        EXPECT_EQ(window.imageSize(), static_cast<std::size_t>((c.right - 10 + 1 + c.columns) * (c.bottom - 5 + 1 + c.rows)));
    }
    screen.paintDesktop("w");
    // Bottom 22 puts the shadow row on row 23, the last row it may use.
    Window lowBox(10, 20, 30, 22);
    lowBox.draw();
    EXPECT_EQ(attributeAt(15, 23), 0x08);   // a shadow row on row 23 ...
    EXPECT_EQ(attributeAt(15, 24), 0x74);   // ... never on the status line
}

TEST_F(WindowTest, TitleSitsInTheTopBorderBetweenBrackets) {
    Window window;   // width 42
    window.setTitle("EDIT");
    window.draw();
    std::string top = text(19, 6, 42);
    // The 40-cell border holds one line cell, the 8-character decorated title, then 40 - 9 = 31
    // line cells before the corner.
    EXPECT_EQ(top, std::string("\xC9\xCD\xB5 EDIT \xC6") + std::string(31, '\xCD') + "\xBB");
}

TEST_F(WindowTest, ATitleTooLongForTheBorderIsCut) {
    Window window(0, 0, 9, 3);
    window.setTitle("A very long title");
    window.draw();
    // Width 10 leaves an 8-cell border: one line cell and the first seven characters of the
    // decorated title.
    EXPECT_EQ(text(0, 0, 10), "\xC9\xCD\xB5 A ver\xBB");
}

TEST_F(WindowTest, TextUnderTheShadowStaysReadable) {
    screen.setCursor(61, 8);
    screen.writeColored("AB", 14, 4);
    Window window;
    window.setColors(15, 4);
    window.draw();
    // The characters under the shadow survive and only their attribute becomes 0x08; the frame
    // takes 15 | 4 << 4 = 0x4F.
    EXPECT_EQ(text(61, 8, 2), "AB");
    EXPECT_EQ(attributeAt(61, 8), 0x08);
    EXPECT_EQ(attributeAt(19, 6), 0x4F);
}

TEST_F(WindowTest, ABoxOffTheScreenIsNotDrawn) {
    // With right at 85 the box is not wholly on the screen; the test checks that no cell changed
    // and that the display's present count did not move.
    Window window(70, 20, 85, 22);
    int before = display.presents();
    window.draw();
    EXPECT_EQ(text(70, 20, 10), std::string(10, ' '));
    EXPECT_EQ(display.presents(), before);
}
}  // namespace
