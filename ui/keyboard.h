#pragma once
// Keyboard: the one source of keys, reached through `theKeyboard`. Keys are PC key codes
// (ui/platform/key_codes.h). Besides reading keys it holds what every input field consults: four
// editing switches and the hot keys, the keys that end any input field.
#include <cstdint>
#include <list>

#include "ui/platform/key_codes.h"
#include "ui/platform/keyboard_driver.h"

using HotKeyHandler = void (*)();

class Keyboard {
public:
    // Escape is a hot key from the start, so that it ends every input field.
    explicit Keyboard(KeyboardDriver& driver);   // the driver must outlive the keyboard
    virtual ~Keyboard() = default;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool insertMode = false;        // toggled by Insert in input fields; carries over between fields
    bool upperCase = false;         // typed a-z are stored as A-Z
    bool autoExit = false;          // Left at a field's start, Right or typing at its end leave it
    bool clearOnFirstKey = true;    // a character typed first replaces the field's old value
    // While false (an input field sets it while it edits), pasted characters are dropped.
    bool takesPaste = false;
    // While true, Ctrl-C ends the program: getKey throws Interruption (SIGINT), as the break key did.
    // A dialogue that gives Ctrl-C a meaning of its own switches it off.
    bool ctrlCEnds = true;

    // Entries are kept in the order added; one key may be added more than once.
    void addHotKey(int key, HotKeyHandler handler = nullptr);
    void removeHotKey(int key);     // the first entry for the key, if any
    void clearHotKeys();
    // At the first entry for `key`: runs its handler, if any, and returns true. False when none.
    bool dispatchHotKey(int key);

    // With noWait false, waits for a key. With noWait true, returns at once, 0 when none is waiting.
    // Throws Error when no key can ever come (the terminal is gone).
    // Pasted characters come as Key::pasted codes, and only while takesPaste is on.
    int getKey(bool noWait = false);
    int peekKey();                  // the next key, left waiting; 0 when none
    void flushKeys();
    // Without waiting: whether Ctrl-C was typed meanwhile (taken out; other keys stay waiting).
    bool takeInterrupt() { return driver_.takeInterrupt(); }

private:
    struct HotKey {
        int key;
        HotKeyHandler handler;
    };
    KeyboardDriver& driver_;
    std::list<HotKey> hotKeys_;
};

// The program's keyboard. Tests point it at a Keyboard over a ScriptedKeyboard.
extern Keyboard* theKeyboard;
