#pragma once
// Screen: the one 80x25 text screen of the program, reached through `theScreen`. Positions are
// (column, row) from 0; rectangles are (left, top, right, bottom), inclusive. Characters are code
// page 437 bytes; attributes are PC attribute bytes (foreground bits 0-3, background bits 4-6, blink
// bit 7). Everything drawn is visible when the call returns.
//
// The colour and composite operations are built here on a ScreenDriver (ui/platform), which owns the
// cells and the cursor. On a terminal the first operation that shows something takes the terminal
// over; until then carriageReturn, lineFeed and writeTty write plain lines (the unattended mode).
// Operations that show something throw Error when the terminal cannot be taken.
#include <cstdint>
#include <string>

#include "ui/platform/screen_driver.h"
#include "ui/screen_state.h"

class Screen {
public:
    explicit Screen(ScreenDriver& driver);    // the driver must outlive the screen
    virtual ~Screen();                        // leaves the normal underline cursor; never throws
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The rectangle lies on the screen with its corners in order.
    static bool validRect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom);

    // The current attribute, used by every write that takes no colours. 15 (white on black) at start.
    std::uint8_t attribute() const { return attribute_; }
    void setForeground(std::uint8_t colour);   // foreground and blink bit from `colour`, background kept
    void setBackground(std::uint8_t colour);   // background from `colour`, foreground and blink kept
    // Writes in the given colours, then the current attribute is as before. A negative background
    // keeps the current one.
    void writeColored(const char* text, int foreground, int background);
    void putColored(char character, int foreground, int background);

    void saveState(ScreenState& state);
    void restoreState(const ScreenState& state);

    // "Press any key..." at the cursor, then one key of any kind from `theKeyboard`; returns it.
    int pressAnyKey();

    // Blanks the rectangle in the current attribute, then puts the cursor on its top-left corner (the
    // cursor moves even when the rectangle is invalid and nothing is blanked).
    void clearRect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom);
    // Copies the characters of a rectangle so that its top-left lands on (destLeft, destTop); they take
    // the current attribute. False, changing nothing, when either rectangle is invalid.
    bool copyRect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                  std::uint16_t destLeft, std::uint16_t destTop);
    // The desktop: rows 0-23 light shade, light blue on light grey; row 24 the status line, red on
    // light grey. A title makes a new status line (a blank, the title, a fixed trailer); null shows the
    // previous one again.
    void paintDesktop(const char* title);
    // carriageReturn, then lineFeed(count).
    void newLine(std::uint16_t count);

    // Cursor to column 0.
    void carriageReturn();
    // Cursor down `count` rows, column kept; on row 24 the whole screen scrolls instead, the new row
    // blank in the current attribute.
    void lineFeed(std::uint16_t count);
    // `length` characters at the cursor in the current attribute; past column 79 the text continues on
    // the next row. The cursor stays on its row, at column (column + length) mod 80.
    void write(const char* text, std::uint16_t length);
    void write(const std::string& text) { write(text.data(), static_cast<std::uint16_t>(text.size())); }
    // Teletype output: CR, LF, BS, TAB and BEL act; other bytes are shown; wraps and scrolls.
    void writeTty(const char* text);

    // A position off the screen is refused and the cursor stays.
    void setCursor(std::uint16_t column, std::uint16_t row);
    std::uint16_t cursorColumn();
    std::uint16_t cursorRow();
    // CursorNormal, CursorBlock or CursorHidden.
    void setCursorShape(std::uint16_t shape);
    std::uint16_t cursorShape();

    // Block transfers, row by row, packed without gaps; the cursor stays. False, touching neither the
    // screen nor the buffer, when the rectangle is invalid. Chars hold one byte per cell and are
    // written in the current attribute; cells hold a character and an attribute byte each.
    bool readChars(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom, char* buffer);
    bool writeChars(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom, const char* buffer);
    bool readCells(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                   std::uint8_t* buffer);
    bool writeCells(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                    const std::uint8_t* buffer);
    // Scrolls the rectangle up by `lines`; the vacated rows become blanks in `attribute`.
    void scrollUp(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                  std::uint16_t lines, std::uint8_t attribute);

    // The whole screen as one value: state and all 2000 cells; restoring puts back cells first, then
    // attribute, cursor shape and position.
    void saveScreen(ScreenImage& image);
    void restoreScreen(const ScreenImage& image);

private:
    ScreenDriver& driver_;
    std::uint8_t attribute_ = 15;
    std::uint8_t savedAttribute_ = 15;   // writeColored's copy of the attribute it puts back
    std::string statusLine_;             // the desktop's last status line, repainted by a null title
};

// The program's screen. Tests point it at a Screen over a MemoryScreen.
extern Screen* theScreen;
