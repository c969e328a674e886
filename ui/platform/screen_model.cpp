/*
 * Keeps the 80x25 screen as one array of character/attribute byte pairs in reading order, with a
 * cursor, and applies the PC's rules for cell runs, teletype output and scrolling to it. Teletype
 * moves down through newLineScroll and callers through lineFeed. On the bottom row both fall back
 * to scrollUp over the whole screen and differ only in which attribute fills the new row.
 */
#include "ui/platform/screen_model.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t bootAttribute = 0x07;
}  // namespace

ScreenModel::ScreenModel() {
    for (int i = 0; i < screenCells; ++i) {
        cells_[i * 2] = blank;
        cells_[i * 2 + 1] = bootAttribute;
    }
}

void ScreenModel::putCells(int column, int row, const std::uint8_t* cells, int count) {
    // Runs are linear, so only the start is checked, not column and row apart. For example, (78,
    // 0) with five cells fills columns 78 and 79, then 0 to 2 of row 1, and the count is cut to
    // what remains before cell 2000.
    int start = row * screenColumns + column;
    if (start < 0 || start >= screenCells || count <= 0) return;
    count = std::min(count, screenCells - start);
    std::memcpy(&cells_[start * 2], cells, static_cast<std::size_t>(count) * 2);
}

void ScreenModel::getCells(int column, int row, std::uint8_t* cells, int count) const {
    int start = row * screenColumns + column;
    if (start < 0 || start >= screenCells || count <= 0) return;
    count = std::min(count, screenCells - start);
    std::memcpy(cells, &cells_[start * 2], static_cast<std::size_t>(count) * 2);
}

void ScreenModel::setCursor(int column, int row) {
    // A position off the screen is refused and the cursor stays, as the PC's video services do.
    if (column < 0 || column >= screenColumns || row < 0 || row >= screenRows) return;
    column_ = column;
    row_ = row;
}

void ScreenModel::lineFeed(int count, std::uint8_t fillAttribute) {
    for (int i = 0; i < count; ++i) {
        // Unlike teletype's newline, the blank bottom row here takes the caller's attribute.
        if (row_ == screenRows - 1) {
            scrollUp(0, 0, screenColumns - 1, screenRows - 1, 1, fillAttribute);
        } else {
            ++row_;
        }
    }
}

void ScreenModel::newLineScroll() {
    // As the PC's teletype does, the new bottom row takes the attribute of the cell under the cursor.
    if (row_ == screenRows - 1) {
        scrollUp(0, 0, screenColumns - 1, screenRows - 1, 1, attribute(column_, row_));
    } else {
        ++row_;
    }
}

void ScreenModel::teletype(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        switch (byte) {
            case '\r':
                column_ = 0;
                break;
            case '\n':
                newLineScroll();
                break;
            case '\b':
                if (column_ > 0) --column_;
                break;
            case '\t':
                // Tab moves to the next multiple of 8, from 2 to 8 and from 8 to 16; from 72 on it
                // reaches 80 and wraps to a new line.
                column_ = (column_ / 8 + 1) * 8;
                if (column_ >= screenColumns) {
                    column_ = 0;
                    newLineScroll();
                }
                break;
            case '\a':
                ++bells_;
                break;
            default:
                cells_[offset(column_, row_)] = byte;
                // The column is reset before newLineScroll, so a scroll at the bottom takes the
                // attribute of column 0 of the old bottom row.
                if (++column_ == screenColumns) {
                    column_ = 0;
                    newLineScroll();
                }
        }
    }
}

void ScreenModel::scrollUp(int left, int top, int right, int bottom, int lines, std::uint8_t attribute) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, screenColumns - 1);
    bottom = std::min(bottom, screenRows - 1);
    if (left > right || top > bottom || lines <= 0) return;
    int height = bottom - top + 1;
    lines = std::min(lines, height);
    auto width = static_cast<std::size_t>(right - left + 1) * 2;
    // Rows are copied top down, each from `lines` below, so a source row is read before it is
    // overwritten. With lines equal to the height no row is copied and the whole rectangle is
    // blanked.
    for (int row = top; row + lines <= bottom; ++row) {
        std::memcpy(&cells_[offset(left, row)], &cells_[offset(left, row + lines)], width);
    }
    for (int row = bottom - lines + 1; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            cells_[offset(column, row)] = blank;
            cells_[offset(column, row) + 1] = attribute;
        }
    }
}

int ScreenModel::takeBells() {
    // Reading resets the count, so each BEL is reported once.
    int bells = bells_;
    bells_ = 0;
    return bells;
}

std::string ScreenModel::rowText(int row) const {
    std::string text(screenColumns, ' ');
    for (int column = 0; column < screenColumns; ++column) text[column] = static_cast<char>(character(column, row));
    return text;
}
