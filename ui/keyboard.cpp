/*
 * Wraps a keyboard driver and filters its keys: stray pastes are dropped and Ctrl-C becomes an
 * Interruption. It also keeps the ordered hot-key list that input fields consult.
 */
#include "ui/keyboard.h"

#include <csignal>

#include "errors/interruption.h"

Keyboard::Keyboard(KeyboardDriver& driver) : driver_(driver) { addHotKey(Key::escape); }

void Keyboard::addHotKey(int key, HotKeyHandler handler) { hotKeys_.push_back({key, handler}); }

void Keyboard::removeHotKey(int key) {
    for (auto entry = hotKeys_.begin(); entry != hotKeys_.end(); ++entry) {
        if (entry->key == key) {
            // Only the first match is erased, and returning at once means the erased iterator is
            // never advanced.
            hotKeys_.erase(entry);
            return;
        }
    }
}

void Keyboard::clearHotKeys() { hotKeys_.clear(); }

bool Keyboard::dispatchHotKey(int key) {
    for (const HotKey& entry : hotKeys_) {
        if (entry.key == key) {
            if (entry.handler != nullptr) entry.handler();
            return true;
        }
    }
    return false;
}

int Keyboard::getKey(bool noWait) {
    for (;;) {
        int key = driver_.read(!noWait);
        // With noWait, an empty driver gives 0, which carries no paste flag, so only a dropped
        // paste repeats the loop.
        if (Key::isPasted(key) && !takesPaste) continue;   // a paste outside a field is dropped
        // A pasted Ctrl-C carries the paste flag, so it never equals Key::ctrlC and never
        // interrupts.
        if (key == Key::ctrlC && ctrlCEnds) throw Interruption{SIGINT};
        return key;
    }
}

int Keyboard::peekKey() { return driver_.peek(); }

void Keyboard::flushKeys() { driver_.flush(); }
