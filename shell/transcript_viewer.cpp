/*
 * Wraps the transcript into 80-column rows and lets the keys scroll a 24-row window over them,
 * with a status line below. browseTranscript waits for a key before painting, so the screen stays
 * as the sort left it until a scroll key repaints; any other key returns without painting.
 */
#include "shell/transcript_viewer.h"

#include <algorithm>
#include <cstdint>

#include "ui/key_reader.h"
#include "ui/platform/key_codes.h"
#include "ui/screen.h"

namespace {

constexpr int width = 80;
constexpr int viewRows = 24;            // row 24 is the status line
constexpr std::uint8_t textAttribute = 0x0F;     // the sort's own white on black
constexpr std::uint8_t statusAttribute = 0x70;   // black on light grey

std::vector<std::string> wrappedRows(const std::vector<std::string>& lines)
{
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        // An empty line still takes one row; the loop below adds none for it.
        if (line.empty())
            rows.emplace_back();
        // A 170-character line gives rows of 80, 80 and 10 characters.
        for (std::size_t at = 0; at < line.size(); at += width)
            rows.push_back(line.substr(at, width));
    }
    return rows;
}

void paintRow(int row, std::string text, std::uint8_t attribute)
{
    text.resize(width, ' ');
    // Each cell is a character byte followed by its attribute byte, so a row needs 160 bytes.
    std::uint8_t cells[2 * width];
    for (int column = 0; column < width; ++column) {
        cells[2 * column] = static_cast<std::uint8_t>(text[column]);
        cells[2 * column + 1] = attribute;
    }
    theScreen->writeCells(0, static_cast<std::uint16_t>(row), width - 1, static_cast<std::uint16_t>(row), cells);
}

void paint(const std::vector<std::string>& rows, int top)
{
    for (int row = 0; row < viewRows; ++row) {
        const std::size_t index = static_cast<std::size_t>(top + row);
        paintRow(row, index < rows.size() ? rows[index] : std::string(), textAttribute);
    }
    const int shown = std::min(static_cast<int>(rows.size()), top + viewRows);
    paintRow(viewRows,
             " Lines " + std::to_string(rows.empty() ? 0 : top + 1) + "-" + std::to_string(shown) + " of " +
                 std::to_string(rows.size()) + "   PgUp PgDn Up Down Home End: scroll   Other keys: menu",
             statusAttribute);
}

}  // namespace

int browseTranscript(const std::vector<std::string>& lines)
{
    const std::vector<std::string> rows = wrappedRows(lines);
    // With 30 rows last is 6, showing rows 6-29; with fewer than 24 rows it is 0 and scrolling
    // changes nothing.
    const int last = std::max(0, static_cast<int>(rows.size()) - viewRows);
    int top = last;   // the screen shows the transcript's end when reading starts
    for (;;) {
        const int key = waitKey();
        switch (key) {
            case Key::up: top -= 1; break;
            case Key::down: top += 1; break;
            case Key::pageUp: top -= viewRows; break;
            case Key::pageDown: top += viewRows; break;
            case Key::home: top = 0; break;
            case Key::end: top = last; break;
            default: return key;
        }
        top = std::clamp(top, 0, last);
        paint(rows, top);
    }
}
