/*
 * Tests Keyboard over a ScriptedKeyboard: the hot-key list's ordering and duplicates, the
 * filtering getKey does, and the key code constants.
 */
#include "ui/keyboard.h"

#include <gtest/gtest.h>

#include <csignal>

#include "errors/interruption.h"
#include "ui/platform/scripted_keyboard.h"

namespace {
// Shared by every test; a test that counts handler calls resets it first.
int handled = 0;
void countCall() { ++handled; }

TEST(Keyboard, EscapeIsAHotKeyFromTheStartWithoutAHandler) {
    ScriptedKeyboard keys;
    Keyboard keyboard(keys);
    EXPECT_TRUE(keyboard.dispatchHotKey(Key::escape));
    EXPECT_FALSE(keyboard.dispatchHotKey(Key::up));
    EXPECT_FALSE(keyboard.insertMode);
    EXPECT_FALSE(keyboard.upperCase);
    EXPECT_FALSE(keyboard.autoExit);
    EXPECT_TRUE(keyboard.clearOnFirstKey);
}

TEST(Keyboard, HotKeysAreEntriesNotASet) {
    ScriptedKeyboard keys;
    Keyboard keyboard(keys);
    keyboard.addHotKey(Key::up);
    keyboard.addHotKey(Key::up);
    // Of the two entries, only one is removed, so the key still dispatches.
    keyboard.removeHotKey(Key::up);
    EXPECT_TRUE(keyboard.dispatchHotKey(Key::up));
    keyboard.removeHotKey(Key::up);
    EXPECT_FALSE(keyboard.dispatchHotKey(Key::up));
    keyboard.removeHotKey(Key::up);   // none left: nothing happens
}

TEST(Keyboard, TheFirstEntryForAKeyDecidesWhetherAHandlerRuns) {
    ScriptedKeyboard keys;
    Keyboard keyboard(keys);
    handled = 0;
    keyboard.addHotKey(Key::function(1), countCall);
    keyboard.addHotKey(Key::function(1));
    EXPECT_TRUE(keyboard.dispatchHotKey(Key::function(1)));
    // The first entry has the handler, so it runs once; the second entry for F1 is never
    // consulted.
    EXPECT_EQ(handled, 1);
    keyboard.clearHotKeys();
    // Clearing removes the Escape entry the constructor added, too.
    EXPECT_FALSE(keyboard.dispatchHotKey(Key::escape));
}

TEST(Keyboard, ReadsComeFromTheDriver) {
    ScriptedKeyboard keys{'a', Key::enter};
    Keyboard keyboard(keys);
    EXPECT_EQ(keyboard.peekKey(), 'a');
    EXPECT_EQ(keyboard.getKey(), 'a');
    keyboard.flushKeys();
    // The flush discarded Enter, so a non-waiting read finds nothing and gives 0.
    EXPECT_EQ(keyboard.getKey(true), 0);
    EXPECT_EQ(keyboard.peekKey(), 0);
}

TEST(Keyboard, APasteOutsideAFieldIsDroppedAndCtrlCEndsTheProgram) {
    // Trace: the first two pastes are dropped before 'a'. With takesPaste on, the pasted 'x' comes
    // through. The first Ctrl-C throws, and the second is returned once ctrlCEnds is off.
    ScriptedKeyboard keys{Key::pasted('2'), Key::pasted('\r'), 'a', Key::pasted('x'), Key::ctrlC, Key::ctrlC};
    Keyboard keyboard(keys);
    EXPECT_EQ(keyboard.getKey(), 'a');
    keyboard.takesPaste = true;
    EXPECT_EQ(keyboard.getKey(), Key::pasted('x'));
    try {
        keyboard.getKey();
        FAIL() << "Ctrl-C was returned as a key";
    } catch (const Interruption& interruption) {
        EXPECT_EQ(interruption.signal, SIGINT);
    }
    keyboard.ctrlCEnds = false;   // a dialogue that gives it a meaning of its own
    EXPECT_EQ(keyboard.getKey(), Key::ctrlC);
}

TEST(Keyboard, TakeInterruptFindsCtrlCAmongWaitingKeysAndLeavesTheRest) {
    ScriptedKeyboard keys{'a', Key::ctrlC, 'b'};
    Keyboard keyboard(keys);
    // Ctrl-C is taken out from behind 'a', so the second call finds none and 'a', 'b' still arrive
    // in order.
    EXPECT_TRUE(keyboard.takeInterrupt());
    EXPECT_FALSE(keyboard.takeInterrupt());
    EXPECT_EQ(keyboard.getKey(), 'a');
    EXPECT_EQ(keyboard.getKey(), 'b');
}

TEST(KeyCodes, MatchThePcCodes) {
    // F1 is scan(58 + 1); F11 and F12 use 122 + n, giving 133 and 134.
    EXPECT_EQ(Key::function(1), 59 * 256);
    EXPECT_EQ(Key::function(10), 68 * 256);
    EXPECT_EQ(Key::function(11), 133 * 256);
    EXPECT_EQ(Key::function(12), 134 * 256);
    // Each is a scan code from key_codes.h times 256, e.g. up is 72 × 256 = 18432.
    const int expected[] = {18432, 20480, 19200, 19712, 18176, 20224, 18688, 20736, 20992, 21248};
    const int keys[] = {Key::up, Key::down, Key::left, Key::right, Key::home, Key::end,
                        Key::pageUp, Key::pageDown, Key::insert, Key::del};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(keys[i], expected[i]);
}
}  // namespace
