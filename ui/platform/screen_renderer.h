#pragma once
// ScreenRenderer: turns a ScreenModel into the bytes that bring a terminal in line with it. Pure: it
// remembers what it believes the terminal shows (a shadow of the cells) and emits only the changes:
// cursor moves (CUP), colours (SGR 30-37/90-97, 40-47, 5 for blink), glyphs as UTF-8, the cursor's
// place and shape. Only sequences that xterm, tmux, the Linux console and pyte all understand.
#include <array>
#include <cstdint>
#include <string>

#include "ui/platform/screen_model.h"

// How the terminal is told the cursor's shape: DECSCUSR, or the Linux console's own ?Nc sequence.
enum class CursorDialect { decscusr, linuxConsole };

class ScreenRenderer {
public:
    explicit ScreenRenderer(CursorDialect dialect = CursorDialect::decscusr) : dialect_(dialect) { forget(); }

    // The terminal's contents are unknown (just cleared, resized, or written behind our back).
    void forget();

    // The bytes for one flush: changed cells, `bells` BEL bytes, then the cursor's place and shape.
    // Always starts with an absolute move, since the terminal's cursor cannot be trusted between flushes.
    std::string render(const ScreenModel& model, int bells = 0);

    // Sent once when the program takes the terminal: plain colours, autowrap off (so the last cell
    // never scrolls), cleared. Followed by a full render.
    static std::string takeoverSequence();
    // Sent when the terminal is given back: autowrap on, the terminal's default cursor, visible, at
    // the model's cursor, so the last screen stays up with the prompt where the program left off.
    std::string exitSequence(int column, int row) const;

    // The SGR sequence for a PC attribute byte.
    static std::string colours(std::uint8_t attribute);

private:
    std::string shapeSequence(std::uint16_t shape) const;

    CursorDialect dialect_;
    std::array<std::uint16_t, screenCells> shadow_;   // character | attribute << 8; unknownCell if unknown
    int shownShape_ = -1;                             // -1: unknown
};
