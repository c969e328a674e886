/*
 * Keeps every drawing call in a ScreenModel and turns it into terminal output through
 * ScreenRenderer, sending each flush as one Terminal::write. The Terminal calls back through two
 * listeners: repaint redraws everything after a takeover or resize, and before-input sends a
 * cursor move that present() held back. Flags tie the calls together: cell and cursor calls mark
 * that the terminal is wanted, changes mark that the next present() must render, and present()
 * performs the first takeover. Until the terminal is active, carriage return, line feed, teletype
 * and console text go out as plain output.
 */
#include "ui/platform/terminal_screen.h"

#include "ui/platform/cp437.h"

TerminalScreen::TerminalScreen(Terminal& terminal)
    : terminal_(terminal),
      renderer_(Terminal::isLinuxConsole() ? CursorDialect::linuxConsole : CursorDialect::decscusr) {
    terminal_.setRepaintListener([this] { repaintAll(); });
    terminal_.setBeforeInputListener([this] {
        if (cursorPending_) render();
    });
}

TerminalScreen::~TerminalScreen() {
    giveBack();
    // Both listeners capture this; clearing them keeps the Terminal, which outlives the driver,
    // from calling into a destroyed object.
    terminal_.setRepaintListener(nullptr);
    terminal_.setBeforeInputListener(nullptr);
}

void TerminalScreen::writeCells(int column, int row, const std::uint8_t* cells, int count) {
    model_.putCells(column, row, cells, count);
    wantsTerminal_ = true;
    changed_ = true;
}

void TerminalScreen::readCells(int column, int row, std::uint8_t* cells, int count) {
    model_.getCells(column, row, cells, count);
}

void TerminalScreen::setCursor(int column, int row) {
    model_.setCursor(column, row);
    wantsTerminal_ = true;
}

void TerminalScreen::carriageReturn() {
    if (terminal_.active()) {
        model_.carriageReturn();
    } else {
        terminal_.writePlain("\r");
    }
}

void TerminalScreen::lineFeed(int count, std::uint8_t fillAttribute) {
    if (terminal_.active()) {
        model_.lineFeed(count, fillAttribute);
        changed_ = true;
    } else if (count > 0) {
        terminal_.writePlain(std::string(static_cast<std::size_t>(count), '\n'));
    }
}

void TerminalScreen::teletype(const char* text, std::size_t length) {
    if (terminal_.active()) {
        model_.teletype(text, length);
        changed_ = true;
    } else {
        terminal_.writePlain(cp437TextToUtf8(text, length));
    }
}

void TerminalScreen::scrollUp(int left, int top, int right, int bottom, int lines, std::uint8_t attribute) {
    model_.scrollUp(left, top, right, bottom, lines, attribute);
    wantsTerminal_ = true;
    changed_ = true;
}

void TerminalScreen::present() {
    if (!terminal_.active()) {
        if (!wantsTerminal_) return;
        // A refused takeover is reported once per attempt to draw; the line report that follows
        // must go out as plain text rather than fail the same way.
        wantsTerminal_ = false;
        terminal_.takeOver();   // draws everything through the repaint listener
        return;
    }
    // Only the cursor moved: its move waits in cursorPending_ until the before-input listener or a
    // later render sends it.
    if (!changed_ && model_.shape() == renderedShape_) {
        cursorPending_ = true;
        return;
    }
    render();
}

void TerminalScreen::render(std::string bytes) {
    changed_ = false;
    cursorPending_ = false;
    renderedShape_ = model_.shape();
    bytes += renderer_.render(model_, model_.takeBells());
    terminal_.write(bytes);
    // Refreshed after every write so that a dying process leaves the cursor where this flush put
    // it.
    terminal_.setEmergencyExitBytes(renderer_.exitSequence(model_.column(), model_.row()));
}

void TerminalScreen::repaintAll() {
    if (!sinkInstalled_) {
        // The transcript is shown on the screen in any case; redirected, it goes to its file as well.
        setConsoleSink(this, !terminal_.standardOutputIsTerminal());
        sinkInstalled_ = true;
    }
    // The takeover sequence clears the screen, so the shadow must be forgotten for this render to
    // send every cell.
    renderer_.forget();
    render(ScreenRenderer::takeoverSequence());
}

void TerminalScreen::giveBack() {
    if (sinkInstalled_) {
        setConsoleSink(nullptr);
        sinkInstalled_ = false;
    }
    if (!terminal_.active()) return;
    // Pending cells and a held-back cursor move go out before the exit bytes, which place the
    // cursor from the same model.
    render();
    terminal_.giveBack(renderer_.exitSequence(model_.column(), model_.row()));
}

void TerminalScreen::write(const char* bytes, std::size_t count) {
    if (terminal_.active()) {
        model_.teletype(bytes, count);
        render();
    } else {
        terminal_.writePlain(std::string(bytes, count));
    }
}
