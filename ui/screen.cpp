/*
 * Provides the program's text-screen operations on top of a ScreenDriver. The colour state lives
 * here as one attribute byte; the cells, cursor and scrolling live in the driver. Single-row
 * writes and cursor calls go straight to the driver. Rectangle operations first check the
 * rectangle with validRect and then move it one row at a time through the driver's readCells and
 * writeCells. Each call that changes what is shown ends with driver_.present(). The composite
 * operations (clearRect, copyRect, paintDesktop, restoreScreen) are built from the rectangle and
 * cursor calls. The status line text is kept between paintDesktop calls so that a null title can
 * draw it again.
 */
#include "ui/screen.h"

#include <vector>

#include "ui/keyboard.h"

namespace {
constexpr std::uint8_t desktopCharacter = 0xB0;   // light shade
constexpr std::uint8_t desktopAttribute = 0x79;   // light blue on light grey
constexpr std::uint8_t statusAttribute = 0x74;    // red on light grey
// The 52-character trailer is appended after this, so a title at full length makes exactly 28 + 52
// = 80 characters, one status row.
constexpr std::size_t statusTitleLength = 28;     // blank and title, cut to this
// 52 characters after the title; 0xB3 is a thin vertical line.
constexpr const char* statusTrailer = "  \xB3  Sorts FidoNet TIC files into the BBS file areas";
// Keeps the 28 + 52 = 80 sum true if the trailer text is edited.
static_assert(std::char_traits<char>::length(statusTrailer) == 52);
}  // namespace

Screen::Screen(ScreenDriver& driver) : driver_(driver) {}

// Calls the driver directly, not setCursorShape, so no present() runs from the destructor.
Screen::~Screen() { driver_.setCursorShape(CursorNormal); }

bool Screen::validRect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom) {
    // The coordinates are unsigned, so comparing each edge with the screen size and checking the
    // corner order covers every case. A single cell (left == right, top == bottom) is valid.
    return left < screenColumns && right < screenColumns && left <= right && top < screenRows &&
           bottom < screenRows && top <= bottom;
}

// Keeps bits 4-6 of the current attribute and takes bits 0-3 and 7 from `colour`. For example,
// 0x9E followed by setForeground(7) gives 0x10 | 0x07 = 0x17, which clears the blink bit.
void Screen::setForeground(std::uint8_t colour) { attribute_ = (attribute_ & 0x70) | (colour & 0x8F); }

// Only bits 0-2 of `colour` reach the attribute, as bits 4-6. For example, 0x8E followed by
// setBackground(1) gives 0x10 | 0x8E = 0x9E.
void Screen::setBackground(std::uint8_t colour) { attribute_ = ((colour << 4) & 0x70) | (attribute_ & 0x8F); }

void Screen::writeColored(const char* text, int foreground, int background) {
    // The member copy is written back after the write, so the colours passed in last only for this
    // text.
    savedAttribute_ = attribute_;
    if (background >= 0) {
        // The two values are combined without masking, so 15 and 4 give 0x4F.
        attribute_ = static_cast<std::uint8_t>(foreground | (background << 4));
    } else {
        // Keeps only the current background bits, and the foreground supplies both colour and
        // blink. For example, a current 0x17 with foreground 14 gives 0x10 | 14 = 0x1E.
        attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | foreground);
    }
    write(text, static_cast<std::uint16_t>(std::char_traits<char>::length(text)));
    attribute_ = savedAttribute_;
}

void Screen::putColored(char character, int foreground, int background) {
    // Wraps the character in a terminated two-byte string, so writeColored measures a length of 1.
    const char text[2] = {character, '\0'};
    writeColored(text, foreground, background);
}

void Screen::saveState(ScreenState& state) {
    state.attribute = attribute_;
    state.shape = cursorShape();
    state.row = cursorRow();
    state.column = cursorColumn();
}

// Sets the attribute first, then the shape, then the position. setCursor refuses a saved position
// that is off the screen.
void Screen::restoreState(const ScreenState& state) {
    attribute_ = state.attribute;
    setCursorShape(state.shape);
    setCursor(state.column, state.row);
}

int Screen::pressAnyKey() {
    // The cursor moves 16 columns past the prompt before the key is read.
    write("Press any key...", 16);
    return theKeyboard->getKey(false);
}

void Screen::clearRect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom) {
    if (validRect(left, top, right, bottom)) {
        // Makes one space per cell, width × height, written in the current attribute. For example,
        // (10,2)-(12,3) needs 3 × 2 = 6 spaces.
        std::string blanks(static_cast<std::size_t>(right - left + 1) * (bottom - top + 1), ' ');
        writeChars(left, top, right, bottom, blanks.data());
    }
    // This sits outside the check, so the cursor moves even when nothing was blanked.
    setCursor(left, top);
}

bool Screen::copyRect(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                      std::uint16_t destLeft, std::uint16_t destTop) {
    // The destination corners come from the source size. The cast wraps large sums: destLeft 65535
    // with a width of 2 gives a right edge of 0. validRect still refuses that case because the
    // left edge is off the screen.
    auto destRight = static_cast<std::uint16_t>(right - left + destLeft);
    auto destBottom = static_cast<std::uint16_t>(bottom - top + destTop);
    if (!validRect(left, top, right, bottom) || !validRect(destLeft, destTop, destRight, destBottom)) return false;
    // Holds characters only, so the copied cells take the current attribute. The whole source is
    // read before any write, so overlapping rectangles copy from the original cells.
    std::vector<char> characters(static_cast<std::size_t>(right - left + 1) * (bottom - top + 1));
    readChars(left, top, right, bottom, characters.data());
    writeChars(destLeft, destTop, destRight, destBottom, characters.data());
    return true;
}

void Screen::paintDesktop(const char* title) {
    if (title != nullptr) {
        statusLine_ = std::string(" ") + title;
        // A 40-character title keeps a blank plus its first 27 characters, and the trailer follows
        // at index 28.
        if (statusLine_.size() > statusTitleLength) statusLine_.resize(statusTitleLength);
        statusLine_ += statusTrailer;
    }
    // A shorter line is padded with blanks to 80 columns. For example, " Quillon v1.000" (15
    // characters) plus the trailer makes 67, followed by 13 blanks.
    if (statusLine_.size() < screenColumns) statusLine_.resize(screenColumns, ' ');
    // Builds all 2000 cells as one image so that the desktop takes a single writeCells call and a
    // single present.
    std::vector<std::uint8_t> image(screenCells * 2);
    for (int i = 0; i < screenCells; ++i) {
        // Only the last screenColumns cells, row 24, are status cells. Each is indexed from the
        // start of that row.
        bool status = i >= screenCells - screenColumns;
        image[i * 2] = status ? static_cast<std::uint8_t>(statusLine_[i - (screenCells - screenColumns)]) : desktopCharacter;
        image[i * 2 + 1] = status ? statusAttribute : desktopAttribute;
    }
    writeCells(0, 0, screenColumns - 1, screenRows - 1, image.data());
}

void Screen::newLine(std::uint16_t count) {
    carriageReturn();
    lineFeed(count);
}

void Screen::carriageReturn() {
    driver_.carriageReturn();
    driver_.present();
}

void Screen::lineFeed(std::uint16_t count) {
    // The driver receives the current attribute because a line feed on row 24 scrolls the screen
    // and blanks the new row in that attribute.
    driver_.lineFeed(count, attribute_);
    driver_.present();
}

void Screen::write(const char* text, std::uint16_t length) {
    int column = driver_.cursorColumn();
    int row = driver_.cursorRow();
    // Pairs each character with the current attribute and hands the driver a single run from the
    // cursor.
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(length) * 2);
    for (std::size_t i = 0; i < length; ++i) {
        cells[i * 2] = static_cast<std::uint8_t>(text[i]);
        cells[i * 2 + 1] = attribute_;
    }
    driver_.writeCells(column, row, cells.data(), length);
    // The cursor stays on its row. For example, 85 characters written from (0,5) leave the cursor
    // at (85 mod 80, 5) = (5,5), while the last 5 characters land on row 6.
    driver_.setCursor((column + length) % screenColumns, row);
    driver_.present();
}

void Screen::writeTty(const char* text) {
    driver_.teletype(text, std::char_traits<char>::length(text));
    driver_.present();
}

void Screen::setCursor(std::uint16_t column, std::uint16_t row) {
    driver_.setCursor(column, row);
    driver_.present();
}

std::uint16_t Screen::cursorColumn() { return static_cast<std::uint16_t>(driver_.cursorColumn()); }

std::uint16_t Screen::cursorRow() { return static_cast<std::uint16_t>(driver_.cursorRow()); }

void Screen::setCursorShape(std::uint16_t shape) {
    driver_.setCursorShape(shape);
    driver_.present();
}

std::uint16_t Screen::cursorShape() { return driver_.cursorShape(); }

bool Screen::readChars(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                       char* buffer) {
    if (!validRect(left, top, right, bottom)) return false;
    int width = right - left + 1;
    // One row of character/attribute pairs is reused for every row. Only the character bytes go to
    // the caller, so the buffer advances by width bytes per row.
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(width) * 2);
    for (int row = top; row <= bottom; ++row) {
        driver_.readCells(left, row, cells.data(), width);
        for (int i = 0; i < width; ++i) *buffer++ = static_cast<char>(cells[i * 2]);
    }
    return true;
}

bool Screen::writeChars(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                        const char* buffer) {
    if (!validRect(left, top, right, bottom)) return false;
    int width = right - left + 1;
    // Each row pairs the caller's next `width` characters with the current attribute. present()
    // runs once, after all the rows.
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(width) * 2);
    for (int row = top; row <= bottom; ++row) {
        for (int i = 0; i < width; ++i) {
            cells[i * 2] = static_cast<std::uint8_t>(*buffer++);
            cells[i * 2 + 1] = attribute_;
        }
        driver_.writeCells(left, row, cells.data(), width);
    }
    driver_.present();
    return true;
}

bool Screen::readCells(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                       std::uint8_t* buffer) {
    if (!validRect(left, top, right, bottom)) return false;
    int width = right - left + 1;
    // Copies straight into the caller's buffer, advancing width × 2 bytes per row.
    for (int row = top; row <= bottom; ++row, buffer += width * 2) driver_.readCells(left, row, buffer, width);
    return true;
}

bool Screen::writeCells(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                        const std::uint8_t* buffer) {
    if (!validRect(left, top, right, bottom)) return false;
    int width = right - left + 1;
    for (int row = top; row <= bottom; ++row, buffer += width * 2) driver_.writeCells(left, row, buffer, width);
    driver_.present();
    return true;
}

void Screen::scrollUp(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                      std::uint16_t lines, std::uint8_t attribute) {
    // Passes the rectangle to the driver as given, then presents.
    driver_.scrollUp(left, top, right, bottom, lines, attribute);
    driver_.present();
}
