#pragma once
// TerminalScreen: the screen driver for a real terminal. It keeps the cell model and renders it on the
// terminal at every present(); the first present() that has something to show takes the terminal over.
// Before that (the unattended mode never paints) the teletype calls write plain lines instead: CR,
// LF and the text, CP437 as UTF-8. While the full screen is up the console stream is routed through
// the teletype path, so the model stays true; when standard output is not that terminal the stream
// reaches standard output too.
#include <cstdint>
#include <string>

#include "output/console.h"
#include "ui/platform/screen_driver.h"
#include "ui/platform/screen_model.h"
#include "ui/platform/screen_renderer.h"
#include "ui/platform/terminal.h"

// The terminal must outlive the driver.
class TerminalScreen : public ScreenDriver, private ConsoleSink {
public:
    explicit TerminalScreen(Terminal& terminal);
    ~TerminalScreen() override;                   // gives the terminal back

    void writeCells(int column, int row, const std::uint8_t* cells, int count) override;
    void readCells(int column, int row, std::uint8_t* cells, int count) override;
    void setCursor(int column, int row) override;
    int cursorColumn() override { return model_.column(); }
    int cursorRow() override { return model_.row(); }
    void setCursorShape(std::uint16_t shape) override { model_.setShape(shape); }
    std::uint16_t cursorShape() override { return model_.shape(); }
    void carriageReturn() override;
    void lineFeed(int count, std::uint8_t fillAttribute) override;
    void teletype(const char* text, std::size_t length) override;
    void scrollUp(int left, int top, int right, int bottom, int lines, std::uint8_t attribute) override;
    // Throws Error when the terminal is needed but cannot be taken (none, or smaller than 80x25).
    void present() override;

    // Shows what is pending and gives the terminal back; never throws. Used at the end of the run.
    void giveBack();

    const ScreenModel& model() const { return model_; }

private:
    void write(const char* bytes, std::size_t count) override;   // the console stream's text
    void repaintAll();
    void render(std::string prefix = {});   // one terminal write: prefix, then the changes

    Terminal& terminal_;
    ScreenModel model_;
    ScreenRenderer renderer_;
    bool wantsTerminal_ = false;                  // something was drawn that only a takeover can show
    // Cells, bells or the cursor shape changed since the last render: the next present() writes.
    // A present() after nothing but cursor moves holds them back until the program waits for a key,
    // a cell changes, or the terminal is given back: fields and menus move the cursor a lot.
    bool changed_ = false;
    bool cursorPending_ = false;
    std::uint16_t renderedShape_ = 0xFFFF;
    bool sinkInstalled_ = false;
};
