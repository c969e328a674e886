/*
 * Draws a framed menu on the desktop and runs its loop. Each key either runs an entry through
 * selectItem, which repaints everything, or moves the highlight by redrawing just the two affected
 * lines. The colour state on theScreen is shared: every highlighted draw restores the menu colours
 * before returning.
 */
#include "ui/menu.h"

#include "ui/key_reader.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {
constexpr std::uint8_t highlightForeground = 15;   // white on light grey
constexpr std::uint8_t highlightBackground = 7;
}  // namespace

Menu::Menu(const std::string& title) {
    frame_.setColors(foreground_, background_);
    frame_.setTitle(title);
}

void Menu::setColors(std::uint8_t foreground, std::uint8_t background) {
    foreground_ = foreground;
    background_ = background;
    frame_.setColors(foreground, background);
}

void Menu::addItem(MenuItem& item) { items_.push_back(&item); }

void Menu::useMenuColors() {
    theScreen->setForeground(foreground_);
    theScreen->setBackground(background_);
}

void Menu::drawItem(int n) {
    // Entry n sits at row y + 1 + n, so entry 1 is on y + 2, leaving one empty row under the top
    // border.
    theScreen->setCursor(static_cast<std::uint16_t>(x_ + 2), static_cast<std::uint16_t>(y_ + 1 + n));
    // Past 9 the entries show the characters that follow the digit 9 in the code page.
    const char number = static_cast<char>('0' + n);
    theScreen->write(&number, 1);
    theScreen->write(". ", 2);
    theScreen->write(items_[static_cast<std::size_t>(n - 1)]->label);
}

void Menu::drawHighlighted(int n) {
    theScreen->setForeground(highlightForeground);
    theScreen->setBackground(highlightBackground);
    drawItem(n);
    // Restored so that the lines drawn after it are not left in highlight colours.
    useMenuColors();
}

void Menu::drawItems() {
    theScreen->setCursorShape(CursorHidden);
    useMenuColors();
    for (int n = 1; n <= static_cast<int>(items_.size()); ++n) {
        if (n == selection_) {
            drawHighlighted(n);
        } else {
            drawItem(n);
        }
    }
}

void Menu::drawMenu() {
    theScreen->paintDesktop(nullptr);
    auto count = static_cast<std::uint16_t>(items_.size());
    // Example: 2 entries at the defaults span columns 20-59 and rows 8 to 8 + 2 + 3 = 13.
    frame_.setGeometry(x_, y_, static_cast<std::uint16_t>(x_ + width_ - 1), static_cast<std::uint16_t>(y_ + count + 3));
    frame_.draw();
    drawItems();
}

void Menu::selectItem(int n) {
    // Digit '0' arrives here as 0 and is ignored like a number past the last entry.
    if (n < 1 || n > static_cast<int>(items_.size())) return;
    selection_ = n;
    // selection_ is set first, so the repaint highlights the entry just run.
    items_[static_cast<std::size_t>(n - 1)]->execute();
    drawMenu();
}

int Menu::execute() {
    if (items_.empty()) return 0;
    int count = static_cast<int>(items_.size());
    selection_ = 1;
    drawMenu();
    for (;;) {
        // Any key is read; keys not handled below are ignored.
        int key = waitKey();
        if (key == Key::escape) return 0;
        // Only 1-9 are digits here, so entries past the ninth are reachable only with the arrows
        // and Enter.
        if (key >= '1' && key <= '9') {
            selectItem(key - '0');
        } else if (key == Key::enter) {
            selectItem(selection_);
        } else if (key == Key::up || key == Key::down) {
            useMenuColors();
            // The old line is redrawn in plain colours before the highlight moves.
            drawItem(selection_);
            // Example with 2 entries: Up from 1 wraps to 2, and Down from 2 wraps to 1.
            selection_ = key == Key::up ? (selection_ == 1 ? count : selection_ - 1) : (selection_ == count ? 1 : selection_ + 1);
            drawHighlighted(selection_);
        }
    }
}
