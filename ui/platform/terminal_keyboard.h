#pragma once
// TerminalKeyboard: the keyboard driver for a real terminal. Reading a key takes the terminal over
// (raw mode; the screen driver draws at that moment). A lone Escape is recognised once no further
// byte has come for `escapeTimeoutMs`. When the terminal's input ends, a waiting read throws Error:
// nobody can press a key any more, and the program must end rather than wait for ever.
#include <string>

#include "ui/platform/keyboard_driver.h"
#include "ui/platform/terminal.h"

class TerminalKeyboard : public KeyboardDriver {
public:
    // 25 ms is quick for a person and long enough for a local terminal's sequences to arrive whole;
    // slow links may want up to 50.
    explicit TerminalKeyboard(Terminal& terminal, int escapeTimeoutMs = 25)
        : terminal_(terminal), escapeTimeoutMs_(escapeTimeoutMs) {}

    int read(bool wait) override;
    int peek() override;
    void flush() override;
    bool takeInterrupt() override;

private:
    Terminal& terminal_;
    int escapeTimeoutMs_;
    std::string pending_;   // bytes read but not yet decoded
    int peeked_ = 0;        // a key taken out by peek(), handed out by the next read()
    bool inPaste_ = false;  // between the terminal's paste-start and paste-end sequences
};
