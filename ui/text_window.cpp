/*
 * Provides an output window over a rectangle of theScreen, with its own cursor (column_, line_,
 * relative to the window) and colours. Each drawing operation is bracketed by enter, which saves
 * the screen state and sets the window colours, and leave, which restores that state. The caller's
 * attribute and cursor therefore come back afterwards. Text is cut at the right edge and continued
 * on the next window line, and at the last line the window scrolls up instead. FramedTextWindow
 * draws a frame one cell outside the text area and writes back the cells beneath it on close.
 */
#include "ui/text_window.h"

#include <algorithm>

#include "ui/keyboard.h"
#include "ui/screen.h"

TextWindow::TextWindow(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom)
    : left_(left), top_(top), right_(right), bottom_(bottom) {}

void TextWindow::setTextColors(int foreground, int background) {
    foreground_ = foreground;
    background_ = background;
}

void TextWindow::enter() {
    theScreen->saveState(state_);
    theScreen->setForeground(static_cast<std::uint8_t>(foreground_));
    theScreen->setBackground(static_cast<std::uint8_t>(background_));
}

void TextWindow::leave() { theScreen->restoreState(state_); }

void TextWindow::nextLine() {
    // Moves down one window line until the bottom line is reached. After that, each new line
    // scrolls the window by one, blanking in foreground | background × 16; for example, 14 and 1
    // give 0x1E.
    if (top_ + line_ < bottom_) {
        ++line_;
    } else {
        theScreen->scrollUp(left_, top_, right_, bottom_, 1, static_cast<std::uint8_t>(foreground_ | background_ * 16));
    }
    column_ = 0;
}

void TextWindow::writeText(const std::string& text) {
    enter();
    std::size_t next = 0;
    for (;;) {
        std::size_t remaining = text.size() - next;
        // room is the number of cells left on the current line. In the default 20-59 window at
        // column_ 35, 10 characters give room 5: five are written, nextLine runs, and the other
        // five are written, leaving column_ at 5. Text that exactly fills the room also moves on
        // to the next line.
        int room = right_ - (left_ + column_) + 1;
        theScreen->setCursor(static_cast<std::uint16_t>(left_ + column_), static_cast<std::uint16_t>(top_ + line_));
        if (room > 0 && remaining < static_cast<std::size_t>(room)) {
            theScreen->write(text.data() + next, static_cast<std::uint16_t>(remaining));
            column_ = static_cast<std::uint16_t>(column_ + remaining);
            break;
        }
        if (room > 0) {
            theScreen->write(text.data() + next, static_cast<std::uint16_t>(room));
            next += static_cast<std::size_t>(room);
        }
        nextLine();
    }
    leave();
}

void TextWindow::print(std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Replaces each tab with blanks up to the next multiple of 8, counted from column_ + i.
        // The caller's string is changed in place.
        if (text[i] == '\t') text.replace(i, 1, static_cast<std::size_t>(8 - (column_ + i) % 8), ' ');
    }
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::size_t start = 0;
    // Each LF writes the text before it and then starts a new window line; the text after the last
    // LF is written without one.
    for (std::size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', start)) {
        writeText(text.substr(start, feed - start));
        nextLine();
        start = feed + 1;
    }
    writeText(text.substr(start));
}

void TextWindow::print(const char* text) {
    // Copies the text because the other overload edits the string it is given.
    std::string copy = text;
    print(copy);
}

void TextWindow::clear() {
    enter();
    theScreen->clearRect(left_, top_, right_, bottom_);
    column_ = 0;
    line_ = 0;
    leave();
}

int TextWindow::readKey(std::unique_ptr<KeyReader> reader) {
    enter();
    auto column = static_cast<std::uint16_t>(left_ + column_);
    theScreen->setCursor(column, static_cast<std::uint16_t>(top_ + line_));
    theScreen->setCursorShape(CursorNormal);
    // The reader is destroyed before the echo check.
    int key = reader->edit(*theKeyboard);
    reader.reset();
    char echo = static_cast<char>(key & 0xFF);
    bool letterOrDigit = (echo >= 'a' && echo <= 'z') || (echo >= 'A' && echo <= 'Z') || (echo >= '0' && echo <= '9');
    // A letter or digit in the key's low byte is echoed only while the cursor is still at the
    // window position.
    if (letterOrDigit && theScreen->cursorColumn() == column) theScreen->write(&echo, 1);
    leave();
    return key;
}

int TextWindow::promptAnyKey() {
    writeText("Press any key...");
    return readKey(std::make_unique<KeyReader>());
}

// Default text area (20,7)-(59,11), so the frame spans (19,6)-(60,12).
FramedTextWindow::FramedTextWindow() : FramedTextWindow(20, 7, 59, 11) {}

FramedTextWindow::FramedTextWindow(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom)
    : TextWindow(left, top, right, bottom),
      frame_(static_cast<std::uint16_t>(left - 1), static_cast<std::uint16_t>(top - 1), static_cast<std::uint16_t>(right + 1),
             static_cast<std::uint16_t>(bottom + 1)) {
    setColors(14, 1);
}

void FramedTextWindow::setColors(std::uint8_t foreground, std::uint8_t background) {
    frame_.setColors(foreground, background);
    setTextColors(foreground, background);
}

void FramedTextWindow::open() {
    saveUnder_.assign(frame_.imageSize() * 2, 0);
    // Reads the cells under the frame's covered rectangle before drawing, so that close can put
    // them back.
    theScreen->readCells(frame_.left(), frame_.top(), frame_.coveredRight(), frame_.coveredBottom(), saveUnder_.data());
    frame_.draw();
}

void FramedTextWindow::close() {
    // An empty buffer means there is nothing saved, so a close without a matching open writes
    // nothing.
    if (saveUnder_.empty()) return;
    theScreen->writeCells(frame_.left(), frame_.top(), frame_.coveredRight(), frame_.coveredBottom(), saveUnder_.data());
    saveUnder_.clear();
}
