#pragma once
// Menus: a framed box on the desktop listing numbered entries. A digit runs its entry at once; Up and
// Down move the highlight (wrapping at either end) and Enter runs the highlighted entry; Escape leaves.
// After an entry's action the whole menu is painted again, desktop included, since actions draw
// freely. A Menu is itself an entry, so menus nest.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/window.h"

class MenuItem {
public:
    virtual ~MenuItem() = default;
    // The entry's action; the result is not used by the menu.
    virtual int execute() = 0;

    std::string label;   // what a menu shows for the entry; empty until the owner sets it
};

class Menu : public MenuItem {
public:
    // At column 20, row 8, 40 columns wide, yellow on blue, with `title` in the frame.
    explicit Menu(const std::string& title);

    // Appends an entry, numbered from 1 in the order added. The menu does not own its entries; they
    // must outlive it while it runs.
    void addItem(MenuItem& item);
    // Runs the menu until Escape. The highlight starts on the first entry each time. A menu without
    // entries returns at once. The cursor is left hidden.
    int execute() override;

    // The desktop (with its last status line), the frame (count + 4 rows: border, an empty row, the
    // entries, an empty row, border) and the entries.
    void drawMenu();
    void drawItems();
    // Runs entry n (from 1) and paints the menu again; a number past the last entry does nothing.
    void selectItem(int n);

    void setPosition(std::uint16_t x, std::uint16_t y) { x_ = x; y_ = y; }
    void setWidth(std::uint16_t width) { width_ = width; }
    void setColors(std::uint8_t foreground, std::uint8_t background);
    int selection() const { return selection_; }

private:
    void drawItem(int n);                // entry line n: digit, ". ", label
    void drawHighlighted(int n);
    void useMenuColors();

    std::vector<MenuItem*> items_;
    int selection_ = 1;                  // 1-based; the entry under the highlight
    Window frame_;
    std::uint16_t x_ = 20;
    std::uint16_t y_ = 8;
    std::uint8_t foreground_ = 14;
    std::uint8_t background_ = 1;
    std::uint16_t width_ = 40;
};
