#pragma once
// Window: a box with a double-line border, an optional title set into the top border, a blank interior
// and a drop shadow to the right (two columns) and below (one row). Drawing paints it once; the window
// keeps no record of what it covered, so whoever needs that back saves and restores it around the
// window. The shadow darkens what lies under it (dark grey on black) without erasing its characters,
// and never reaches the desktop's status line on row 24.
#include <cstdint>
#include <string>
#include <vector>

class Window {
public:
    Window();                                    // columns 19-60, rows 6-12, yellow on blue, no title
    Window(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom);

    void setColors(std::uint8_t foreground, std::uint8_t background);
    // Shown as 0xB5, blank, text, blank, 0xC6 from the second cell of the top border on. A title too
    // long for the border is cut to fit.
    void setTitle(const std::string& text);
    void setGeometry(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom);
    // Paints box and shadow in one block write. A box not wholly on the screen is not drawn at all.
    void draw();

    std::uint16_t left() const { return left_; }
    std::uint16_t top() const { return top_; }
    std::uint16_t right() const { return right_; }
    std::uint16_t bottom() const { return bottom_; }
    // The shadow's extent: 2 columns, fewer at the right edge; 1 row unless the box reaches row 23.
    int shadowColumns() const { return shadowColumns_; }
    int shadowRows() const { return shadowRow_; }
    // The lower right corner of box and shadow together: the rectangle drawing covers ends here.
    std::uint16_t coveredRight() const { return static_cast<std::uint16_t>(right_ + shadowColumns_); }
    std::uint16_t coveredBottom() const { return static_cast<std::uint16_t>(bottom_ + shadowRow_); }
    // Cells in the box and its shadow.
    std::size_t imageSize() const { return image_.size() / 2; }

private:
    std::uint16_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    std::uint8_t frameAttribute_ = 0x1E;
    std::uint8_t shadowAttribute_ = 8;
    int width_ = 0, height_ = 0;
    int shadowColumns_ = 0, shadowRow_ = 0;
    std::vector<std::uint8_t> image_;            // the box and its shadow as last written
    std::string title_;                          // decorated; empty without a title
};
