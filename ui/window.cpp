/*
 * Draws a double-bordered box with an optional title and a drop shadow by building the whole
 * picture in image_ and writing it to the screen in one call. setGeometry derives width, height
 * and shadow size from the corners and sizes image_ to match, so it must run before draw; both
 * constructors call it. draw first reads the screen cells the shadow will cover, so their
 * characters are kept while their attributes become shadowAttribute_.
 */
#include "ui/window.h"

#include "ui/platform/screen_driver.h"
#include "ui/screen.h"

namespace {
constexpr std::uint8_t topLeft = 0xC9, topRight = 0xBB, bottomLeft = 0xC8, bottomRight = 0xBC;
constexpr std::uint8_t horizontal = 0xCD, vertical = 0xBA;
constexpr char titleOpen = '\xB5', titleClose = '\xC6';
}  // namespace

Window::Window() : Window(19, 6, 60, 12) {}

Window::Window(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom) {
    setColors(14, 1);
    setGeometry(left, top, right, bottom);
}

void Window::setColors(std::uint8_t foreground, std::uint8_t background) {
    // Foreground in the low four bits, background in the high four: 14 on 1 gives 0x1E.
    frameAttribute_ = static_cast<std::uint8_t>(foreground | background << 4);
}

void Window::setTitle(const std::string& text) { title_ = std::string(1, titleOpen) + " " + text + " " + titleClose; }

void Window::setGeometry(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    width_ = right - left + 1;
    height_ = bottom - top + 1;
    // Two shadow columns while there is room for them, otherwise what is left; the tests show
    // right 77, 78 and 79 giving 2, 1 and 0.
    shadowColumns_ = right + 2 < screenColumns ? 2 : std::max(0, screenColumns - 1 - right);
    // A shadow row only while it stays above the last screen row: bottom 22 gets one, bottoms 23
    // and 24 get none.
    shadowRow_ = bottom + 1 < screenRows - 1 ? 1 : 0;
    // Two bytes per cell. The default 42-by-7 box with 2 shadow columns and 1 shadow row needs (42
    // + 2) * (7 + 1) = 352 cells.
    image_.assign(static_cast<std::size_t>(std::max(0, (width_ + shadowColumns_) * (height_ + shadowRow_))) * 2, 0);
}

void Window::draw() {
    int rowLength = width_ + shadowColumns_;
    if (width_ < 2 || height_ < 2) return;   // not a box; no valid screen rectangle either
    std::vector<std::uint8_t> rightShadow(static_cast<std::size_t>(shadowColumns_ * height_) * 2);
    std::vector<std::uint8_t> bottomShadow(static_cast<std::size_t>(rowLength) * 2);
    // Read before anything is written, so the shadow can keep the characters already on the
    // screen.
    if (shadowColumns_ > 0) theScreen->readCells(right_ + 1, top_, right_ + shadowColumns_, bottom_, rightShadow.data());
    if (shadowRow_ > 0) theScreen->readCells(left_, bottom_ + 1, right_ + shadowColumns_, bottom_ + 1, bottomShadow.data());

    std::uint8_t* cell = image_.data();
    auto put = [&cell](std::uint8_t character, std::uint8_t attribute) {
        *cell++ = character;
        *cell++ = attribute;
    };
    // The top border: a line, the title, lines; the title cut where the border ends.
    std::string border(static_cast<std::size_t>(width_ - 2), static_cast<char>(horizontal));
    // The title goes in from border index 1, one line cell after the corner. replace may make the
    // string longer than the border, and the resize below cuts it back to width - 2.
    if (!title_.empty() && border.size() > 1) border.replace(1, title_.size(), title_);
    border.resize(static_cast<std::size_t>(width_ - 2));
    for (int row = 0; row < height_; ++row) {
        bool first = row == 0, last = row == height_ - 1;
        put(first ? topLeft : last ? bottomLeft : vertical, frameAttribute_);
        for (int i = 0; i < width_ - 2; ++i) {
            put(first ? static_cast<std::uint8_t>(border[i]) : last ? horizontal : ' ', frameAttribute_);
        }
        put(first ? topRight : last ? bottomRight : vertical, frameAttribute_);
        for (int i = 0; i < shadowColumns_; ++i) {
            // rightShadow is indexed as shadowColumns_ cells for each box row.
            const std::uint8_t* under = &rightShadow[static_cast<std::size_t>(row * shadowColumns_ + i) * 2];
            // The top row's shadow cells stay as they were, so the shadow starts one row down.
            put(under[0], first ? under[1] : shadowAttribute_);
        }
    }
    // The bottom shadow spans a whole image row, from the left border to the last shadow column.
    for (int i = 0; i < rowLength * shadowRow_; ++i) {
        // The cell under the left border stays as it was, so the shadow starts one column right.
        put(bottomShadow[i * 2], i == 0 ? bottomShadow[1] : shadowAttribute_);
    }
    // image_ was filled row by row with width_ + shadowColumns_ cells each, matching the rectangle
    // written here.
    theScreen->writeCells(left_, top_, coveredRight(), coveredBottom(), image_.data());
}
