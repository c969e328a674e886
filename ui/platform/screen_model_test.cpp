/*
 * Checks ScreenModel's teletype, cell runs, rectangle scrolling and cursor limits by driving a
 * fresh model and reading back characters, attributes and the cursor position.
 */
#include "ui/platform/screen_model.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
void teletype(ScreenModel& model, const char* text) { model.teletype(text, std::strlen(text)); }

TEST(ScreenModel, TeletypeActsOnControlBytesAndWrapsAtTheEdge) {
    ScreenModel model;
    // Traced: a and b take columns 0 and 1, the tab moves to 8, c lands there, BS steps back and d
    // overwrites it; CR LF starts row 1, and after "line two" the cursor is at 8.
    teletype(model, "ab\tc\bd\r\nline two\a");
    EXPECT_EQ(model.rowText(0).substr(0, 9), "ab      d");
    EXPECT_EQ(model.rowText(1).substr(0, 8), "line two");
    EXPECT_EQ(model.column(), 8);
    EXPECT_EQ(model.takeBells(), 1);
    EXPECT_EQ(model.takeBells(), 0);

    model.setCursor(78, 3);
    // y fills column 79, so the column wraps to 0 on row 4 before z is written.
    teletype(model, "xyz");
    EXPECT_EQ(model.character(78, 3), 'x');
    EXPECT_EQ(model.character(79, 3), 'y');
    EXPECT_EQ(model.character(0, 4), 'z');
    EXPECT_EQ(model.column(), 1);
    EXPECT_EQ(model.row(), 4);
}

TEST(ScreenModel, TeletypeKeepsCellAttributesAndScrollsTheWholeScreenAtTheBottom) {
    ScreenModel model;
    const std::uint8_t cell[2] = {'#', 0x1E};
    model.putCells(5, 0, cell, 1);
    for (int column = 0; column < screenColumns; ++column) {
        const std::uint8_t grey[2] = {' ', 0x70};
        model.putCells(column, 24, grey, 1);
    }
    model.setCursor(0, 24);
    // The line feed on row 24 scrolls the whole screen and takes the 0x70 under the cursor at
    // column 0 for the new bottom row, which is why "new " ends in a 0x70 blank.
    teletype(model, "last\r\nnew");
    EXPECT_EQ(model.character(5, 0), ' ');   // row 0 scrolled away
    EXPECT_EQ(model.rowText(23).substr(0, 4), "last");
    EXPECT_EQ(model.attribute(0, 23), 0x70);  // characters written over kept the cell's attribute
    EXPECT_EQ(model.rowText(24).substr(0, 4), "new ");
    EXPECT_EQ(model.attribute(10, 24), 0x70); // the new row took the attribute under the cursor
    EXPECT_EQ(model.row(), 24);
}

TEST(ScreenModel, CellRunsContinueOnTheNextRowAndStopAtTheScreenEnd) {
    ScreenModel model;
    std::uint8_t cells[10];
    for (int i = 0; i < 5; ++i) {
        cells[i * 2] = static_cast<std::uint8_t>('a' + i);
        cells[i * 2 + 1] = 0x1F;
    }
    model.putCells(78, 0, cells, 5);
    EXPECT_EQ(model.rowText(0).substr(78), "ab");
    EXPECT_EQ(model.rowText(1).substr(0, 3), "cde");
    model.putCells(77, 24, cells, 5);   // only 3 fit
    EXPECT_EQ(model.rowText(24).substr(77), "abc");
    EXPECT_EQ(model.rowText(0).substr(0, 2), "  ");
}

TEST(ScreenModel, ScrollingARectangleLeavesTheRestAlone) {
    ScreenModel model;
    model.setCursor(0, 0);
    for (int row = 0; row < 4; ++row) {
        std::uint8_t cells[6] = {static_cast<std::uint8_t>('0' + row), 7, static_cast<std::uint8_t>('0' + row), 7,
                                 static_cast<std::uint8_t>('0' + row), 7};
        model.putCells(0, row, cells, 3);
    }
    // Only column 1 of rows 0 to 3 moves up one: the middle characters shift and row 3's becomes a
    // blank in 0x40.
    model.scrollUp(1, 0, 1, 3, 1, 0x40);
    EXPECT_EQ(model.rowText(0).substr(0, 3), "010");
    EXPECT_EQ(model.rowText(2).substr(0, 3), "232");
    EXPECT_EQ(model.rowText(3).substr(0, 3), "3 3");
    EXPECT_EQ(model.attribute(1, 3), 0x40);
    model.scrollUp(0, 0, 2, 3, 9, 0x17);   // more lines than rows blanks the rectangle
    EXPECT_EQ(model.rowText(0).substr(0, 3), "   ");
    EXPECT_EQ(model.attribute(2, 3), 0x17);
}

TEST(ScreenModel, APositionOffTheScreenIsRefused) {
    ScreenModel model;
    model.setCursor(10, 5);
    // Column 80 and row 25 are each one past an edge, so both calls leave the cursor at (10, 5).
    model.setCursor(80, 5);
    model.setCursor(3, 25);
    EXPECT_EQ(model.column(), 10);
    EXPECT_EQ(model.row(), 5);
}
}  // namespace
