#pragma once
// ScreenModel: the 80x25 cells, cursor and cursor shape that a screen driver keeps. Pure data and
// rules, shared by the terminal driver (which renders it) and the in-memory driver (which tests read).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/platform/screen_driver.h"

class ScreenModel {
public:
    // Blank cells in light grey on black, cursor top left, underline cursor: a freshly booted console.
    ScreenModel();

    std::uint8_t character(int column, int row) const { return cells_[offset(column, row)]; }
    std::uint8_t attribute(int column, int row) const { return cells_[offset(column, row) + 1]; }
    const std::uint8_t* cells() const { return cells_.data(); }   // screenCells character/attribute pairs

    // Linear runs as ScreenDriver describes them; clipped at the end of the screen.
    void putCells(int column, int row, const std::uint8_t* cells, int count);
    void getCells(int column, int row, std::uint8_t* cells, int count) const;

    int column() const { return column_; }
    int row() const { return row_; }
    void setCursor(int column, int row);
    std::uint16_t shape() const { return shape_; }
    void setShape(std::uint16_t shape) { shape_ = shape; }

    void carriageReturn() { column_ = 0; }
    void lineFeed(int count, std::uint8_t fillAttribute);
    void teletype(const char* text, std::size_t length);
    void scrollUp(int left, int top, int right, int bottom, int lines, std::uint8_t attribute);

    // BEL bytes met by teletype since the last call.
    int takeBells();

    // One text row (its 80 character bytes), for tests and diagnostics.
    std::string rowText(int row) const;

private:
    static int offset(int column, int row) { return (row * screenColumns + column) * 2; }
    void newLineScroll();   // row + 1, or scroll the whole screen at the bottom

    std::array<std::uint8_t, screenCells * 2> cells_;
    int column_ = 0;
    int row_ = 0;
    std::uint16_t shape_ = CursorNormal;
    int bells_ = 0;
};
