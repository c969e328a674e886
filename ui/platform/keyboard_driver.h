#pragma once
// KeyboardDriver: what the keyboard (ui/keyboard.h) needs from a platform. Keys are PC key codes
// (ui/platform/key_codes.h).
class KeyboardDriver {
public:
    virtual ~KeyboardDriver() = default;
    // The next key. With `wait` false it returns at once, with 0 when no key is waiting.
    virtual int read(bool wait) = 0;
    // The next key without taking it; 0 when none is waiting.
    virtual int peek() = 0;
    // Throws away every waiting key.
    virtual void flush() = 0;
    // Without waiting: whether Ctrl-C was typed since the last read; takes it out if so, leaving every
    // other key waiting. For a long operation that reads no keys but must be stoppable.
    virtual bool takeInterrupt() { return false; }
};
