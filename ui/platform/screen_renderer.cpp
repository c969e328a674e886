#include "ui/platform/screen_renderer.h"

#include "ui/platform/cp437.h"

namespace {
constexpr std::uint16_t unknownCell = 0xFFFF;   // shadow value for "not known"
constexpr int ansiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour bits are BGR, ANSI's are RGB

void appendMove(std::string& out, int column, int row) {
    out += "\x1b[";
    out += std::to_string(row + 1);
    out += ';';
    out += std::to_string(column + 1);
    out += 'H';
}
}  // namespace

void ScreenRenderer::forget() {
    shadow_.fill(unknownCell);
    shownShape_ = -1;
}

std::string ScreenRenderer::colours(std::uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    std::string out = "\x1b[0;";
    out += std::to_string((foreground >= 8 ? 90 : 30) + ansiOrder[foreground & 7]);
    out += ';';
    out += std::to_string(40 + ansiOrder[background]);
    if (attribute & 0x80) out += ";5";
    out += 'm';
    return out;
}

std::string ScreenRenderer::render(const ScreenModel& model, int bells) {
    std::string out;
    const std::uint8_t* cells = model.cells();
    int attribute = -1;        // SGR state is unknown at the start of every flush
    int nextColumn = -1, nextRow = -1;   // where the terminal's cursor stands after our last glyph
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            int i = row * screenColumns + column;
            std::uint8_t character = cells[i * 2];
            std::uint8_t cellAttribute = cells[i * 2 + 1];
            auto packed = static_cast<std::uint16_t>(character | cellAttribute << 8);
            // 0xFFFF is a real cell (0xFF in attribute 0xFF) but then it simply gets drawn once more.
            if (shadow_[i] == packed && packed != unknownCell) continue;
            if (column != nextColumn || row != nextRow) appendMove(out, column, row);
            if (cellAttribute != attribute) {
                out += colours(cellAttribute);
                attribute = cellAttribute;
            }
            appendCp437Glyph(out, character);
            shadow_[i] = packed;
            nextColumn = column + 1;   // with autowrap off the cursor stays on column 79 at the edge
            nextRow = row;
        }
    }
    out.append(static_cast<std::size_t>(bells), '\a');
    appendMove(out, model.column(), model.row());
    if (model.shape() != shownShape_) {
        out += shapeSequence(model.shape());
        shownShape_ = model.shape();
    }
    return out;
}

std::string ScreenRenderer::shapeSequence(std::uint16_t shape) const {
    if (dialect_ == CursorDialect::linuxConsole) {
        if (shape == CursorHidden) return "\x1b[?25l\x1b[?1c";
        if (shape == CursorBlock) return "\x1b[?25h\x1b[?8c";
        return "\x1b[?25h\x1b[?0c";
    }
    // The PC's hardware cursor blinks, so the blinking forms.
    if (shape == CursorHidden) return "\x1b[?25l";
    if (shape == CursorBlock) return "\x1b[?25h\x1b[1 q";
    return "\x1b[?25h\x1b[3 q";
}

// Bracketed paste on while the program owns the terminal, so that a paste arrives marked as one.
std::string ScreenRenderer::takeoverSequence() { return "\x1b[0m\x1b[?7l\x1b[?2004h\x1b[H\x1b[2J"; }

std::string ScreenRenderer::exitSequence(int column, int row) const {
    std::string out = "\x1b[0m\x1b[?7h\x1b[?2004l";
    out += dialect_ == CursorDialect::linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
    out += "\x1b[?25h";
    appendMove(out, column, row);
    return out;
}
