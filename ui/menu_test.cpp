/*
 * Tests Menu on the test screen with two recording entries. It checks the drawn layout, colours
 * and cursor, the moves of the highlight, which keys run an entry, and nesting.
 */
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/ui_test_fixture.h"

namespace {
// An entry that records its runs and scribbles over the screen, as real actions do.
class Recorder : public MenuItem {
public:
    Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) { label = name_; }
    // Blanking the whole screen makes the repaint checks meaningful: anything found afterwards was
    // drawn again by the menu.
    int execute() override {
        log_.push_back(name_);
        theScreen->setForeground(15);
        theScreen->setBackground(0);
        theScreen->clearRect(0, 0, 79, 24);
        return 0;
    }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

class MenuTest : public UiTest {
protected:
    // Members are built in declaration order, so log exists before the recorders bind to it, and
    // both entries outlive the menu that points at them.
    MenuTest() : first(log, "Edit Configuration"), second(log, "Sort TICs"), menu("Main Menu") {
        screen.paintDesktop("Quillon v1.000");
        menu.addItem(first);
        menu.addItem(second);
    }
    // The entry highlighted on the screen, by its row's attribute; 0 when none.
    int highlighted() {
        for (int n = 1; n <= 2; ++n) {
            // Entry n is at column 20 + 2 and row 8 + 1 + n. 0x7F pairs the highlight background 7
            // with foreground 15, as 0x1E pairs the menu's 1 and 14.
            if (attributeAt(22, 9 + n) == 0x7F) return n;
        }
        return 0;
    }
    std::vector<std::string> log;
    Recorder first, second;
    Menu menu;
};

TEST_F(MenuTest, TwoEntriesAtTheDefaults) {
    keys = {Key::escape};
    menu.execute();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(text(20, 8, 1), "\xC9");
    EXPECT_EQ(text(59, 8, 1), "\xBB");
    EXPECT_EQ(text(20, 13, 1), "\xC8");
    EXPECT_EQ(text(21, 8, 14), "\xCD\xB5 Main Menu \xC6");
    EXPECT_EQ(text(22, 10, 21), "1. Edit Configuration");
    EXPECT_EQ(text(22, 11, 12), "2. Sort TICs");
    // Rows 9 and 12 are the empty rows inside the frame, which spans rows 8 to 13.
    EXPECT_EQ(text(21, 9, 38), std::string(38, ' '));    // an empty row above the entries ...
    EXPECT_EQ(text(21, 12, 38), std::string(38, ' '));   // ... and below them
    EXPECT_EQ(attributeAt(22, 10), 0x7F);                 // the first entry highlighted
    // Column 43 is just past the 21 characters of the first entry's line, which start at 22.
    EXPECT_EQ(attributeAt(43, 10), 0x1E);                 // only as far as its text goes
    EXPECT_EQ(attributeAt(22, 11), 0x1E);
    EXPECT_EQ(attributeAt(60, 9), 0x08);                  // the window's shadow
    EXPECT_EQ(attributeAt(21, 14), 0x08);
    EXPECT_EQ(text(1, 24, 14), "Quillon v1.000");
    EXPECT_EQ(screen.cursorShape(), CursorHidden);
}

TEST_F(MenuTest, ArrowsWrapAround) {
    // Trace: Up from 1 wraps to 2; Down from 1 goes to 2; two Downs go 1 → 2 → 1.
    keys = {Key::up, Key::escape};
    menu.execute();
    EXPECT_EQ(highlighted(), 2);
    keys = {Key::down, Key::escape};
    menu.execute();   // each run starts on the first entry
    EXPECT_EQ(highlighted(), 2);
    keys = {Key::down, Key::down, Key::escape};
    menu.execute();
    EXPECT_EQ(highlighted(), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(MenuTest, EnterRunsTheHighlightedEntryAndRepaints) {
    keys = {Key::down, Key::enter, Key::escape};
    menu.execute();
    EXPECT_EQ(log, (std::vector<std::string>{"Sort TICs"}));
    EXPECT_EQ(text(22, 11, 12), "2. Sort TICs");   // painted again over the action's blank screen
    // The top-left cell is desktop again after the action blanked the screen.
    EXPECT_EQ(text(0, 0, 1), "\xB0");
    EXPECT_EQ(highlighted(), 2);
}

TEST_F(MenuTest, DigitsRunTheirEntryOthersAreIgnored) {
    // '3' is past the last entry, '0' gives number 0, and 'a', F1 and Left are not handled; only
    // '2' runs an entry.
    keys = {'3', '0', 'a', Key::function(1), Key::left, '2', Key::escape};
    menu.execute();
    EXPECT_EQ(log, (std::vector<std::string>{"Sort TICs"}));
    EXPECT_EQ(highlighted(), 2);
    EXPECT_EQ(text(0, 0, 1), "\xB0");
    EXPECT_EQ(menu.selection(), 2);
}

TEST_F(MenuTest, AMenuIsAnEntryOfAnotherMenu) {
    Menu outer("Outer");
    menu.label = "Inner menu";
    outer.addItem(menu);
    outer.setPosition(5, 2);
    // '1' runs the inner menu, '2' there runs the second entry, the first Escape leaves the inner
    // menu and the second leaves the outer one.
    keys = {'1', '2', Key::escape, Key::escape};
    outer.execute();
    EXPECT_EQ(log, (std::vector<std::string>{"Sort TICs"}));
    // The outer menu at (5, 2) puts entry 1 at column 7, row 2 + 1 + 1 = 4.
    EXPECT_EQ(text(7, 4, 13), "1. Inner menu");
}

TEST_F(MenuTest, AnEmptyMenuReturnsAtOnce) {
    Menu empty("Nothing");
    EXPECT_EQ(empty.execute(), 0);
    // No key was consumed, since the empty menu never reads.
    EXPECT_EQ(keys.remaining(), 0u);
}
}  // namespace
