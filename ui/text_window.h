#pragma once
// TextWindow: a rectangle of the screen that behaves like a small console, with its own cursor
// (column and line inside the rectangle) and colours. Text wraps at the right edge and a new line at
// the bottom scrolls only the rectangle; text is never clipped. Writing, clearing and reading a key
// put the screen's own attribute, cursor and cursor shape back afterwards.
//
// FramedTextWindow adds a Window frame one cell larger on every side, and saves the cells under frame
// and shadow when it opens, to put them back when it closes: the program's dialog boxes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/key_reader.h"
#include "ui/screen_state.h"
#include "ui/window.h"

class TextWindow {
public:
    TextWindow(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom);
    virtual ~TextWindow() = default;

    // To the start of the next line, scrolling the rectangle on its last line. Sets no screen state.
    virtual void nextLine();
    // "Press any key...", then one key of any kind.
    virtual int promptAnyKey();
    // Blanks the rectangle in the window's colours; the window cursor goes to 0, 0.
    virtual void clear();
    // One key read with `reader` at the window cursor, in the normal cursor shape. A letter or digit
    // is echoed there (the window cursor does not advance).
    virtual int readKey(std::unique_ptr<KeyReader> reader);
    // Writes at the window cursor, wrapping at the right edge: a text that exactly fills the rest of
    // the line leaves the cursor at the start of the next one.
    virtual void writeText(const std::string& text);

    // writeText with tabs expanded to the next multiple of 8 (counted from the window column where the
    // text starts), carriage returns dropped and line feeds starting new lines. The text passed in is
    // changed in place to what was written (apart from its line feeds).
    void print(std::string& text);
    void print(const char* text);

    void setTextColors(int foreground, int background);
    int column() const { return column_; }
    int line() const { return line_; }

protected:
    std::uint16_t column_ = 0;
    std::uint16_t line_ = 0;
    std::uint16_t left_, top_, right_, bottom_;
    ScreenState state_;
    int foreground_ = 14;
    int background_ = 1;

private:
    void enter();      // save the screen's state, take the window's colours
    void leave();      // put the screen's state back
};

class FramedTextWindow : public TextWindow {
public:
    FramedTextWindow();   // text in columns 20-59, rows 7-11; frame 19-60 by 6-12; yellow on blue
    FramedTextWindow(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom);
    // Drops the saved cells without writing them back: owners close() an open window first.
    ~FramedTextWindow() override = default;

    // Frame and text alike.
    void setColors(std::uint8_t foreground, std::uint8_t background);
    // The owner sets the title through the frame.
    Window& frame() { return frame_; }
    // Saves the cells under frame and shadow, then draws the frame.
    void open();
    // Puts the saved cells back. Does nothing when not open.
    void close();

private:
    Window frame_;
    std::vector<std::uint8_t> saveUnder_;
};
