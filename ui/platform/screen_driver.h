#pragma once
// ScreenDriver: what the screen (ui/screen.h) needs from a platform's display. The display is an
// 80x25 grid of cells, each a CP437 character byte followed by a PC attribute byte, with one cursor.
// Changes may be collected by the driver; present() makes them visible, and the screen calls it at the
// end of every operation, so one operation costs the terminal at most one write.
#include <cstddef>
#include <cstdint>

constexpr int screenColumns = 80;
constexpr int screenRows = 25;
constexpr int screenCells = screenColumns * screenRows;

// Cursor shapes in the PC tradition (high byte: start line, low byte: end line). No others are used.
constexpr std::uint16_t CursorNormal = 0x0607;  // underline
constexpr std::uint16_t CursorBlock = 0x0007;   // full block
constexpr std::uint16_t CursorHidden = 0x2000;  // invisible

class ScreenDriver {
public:
    virtual ~ScreenDriver() = default;

    // Cells run in reading order from (column, row): past column 79 they continue on the next row, and
    // they stop at the end of the screen. `cells` holds count character/attribute pairs.
    virtual void writeCells(int column, int row, const std::uint8_t* cells, int count) = 0;
    virtual void readCells(int column, int row, std::uint8_t* cells, int count) = 0;

    virtual void setCursor(int column, int row) = 0;
    virtual int cursorColumn() = 0;
    virtual int cursorRow() = 0;
    virtual void setCursorShape(std::uint16_t shape) = 0;
    virtual std::uint16_t cursorShape() = 0;

    // Cursor to column 0 of its row.
    virtual void carriageReturn() = 0;
    // Cursor down `count` rows, column kept; on row 24 the whole screen scrolls up instead, the new row
    // blank in `fillAttribute`.
    virtual void lineFeed(int count, std::uint8_t fillAttribute) = 0;
    // Teletype output: CR, LF, BS, TAB (next multiple of 8) and BEL act; every other byte is a glyph
    // written over the cell's character (its attribute stays), wrapping after column 79 and scrolling
    // the whole screen after row 24.
    virtual void teletype(const char* text, std::size_t length) = 0;

    // Scrolls the rectangle (inclusive corners) up; vacated rows become blanks in `attribute`.
    virtual void scrollUp(int left, int top, int right, int bottom, int lines, std::uint8_t attribute) = 0;

    virtual void present() = 0;
};
