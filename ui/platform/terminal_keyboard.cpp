#include "ui/platform/terminal_keyboard.h"

#include "ui/platform/key_decoder.h"

int TerminalKeyboard::read(bool wait) {
    if (peeked_ != 0) {
        int key = peeked_;
        peeked_ = 0;
        return key;
    }
    if (!terminal_.active()) terminal_.takeOver();
    bool final = false;
    for (;;) {
        KeyDecoding decoded = decodeKey(pending_, final);
        if (decoded.result != KeyDecoding::Result::incomplete) {
            pending_.erase(0, decoded.length);
            final = false;
            if (decoded.result == KeyDecoding::Result::key) return decoded.key;
            continue;
        }
        // A started sequence waits only for the Escape timeout; an empty buffer as long as asked.
        int timeout = !pending_.empty() ? escapeTimeoutMs_ : wait ? -1 : 0;
        if (terminal_.readInput(pending_, timeout) == 0) {
            if (pending_.empty()) return 0;
            final = true;
        }
    }
}

int TerminalKeyboard::peek() {
    if (peeked_ == 0) peeked_ = read(false);
    return peeked_;
}

void TerminalKeyboard::flush() {
    peeked_ = 0;
    pending_.clear();
    terminal_.discardInput();
}
