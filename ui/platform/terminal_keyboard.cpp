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
        KeyDecoding decoded = inPaste_ ? decodePasted(pending_, final) : decodeKey(pending_, final);
        if (decoded.result != KeyDecoding::Result::incomplete) {
            pending_.erase(0, decoded.length);
            final = false;
            if (decoded.result == KeyDecoding::Result::pasteStart) inPaste_ = true;
            if (decoded.result == KeyDecoding::Result::pasteEnd) inPaste_ = false;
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

bool TerminalKeyboard::takeInterrupt() {
    if (!terminal_.active()) return false;
    while (terminal_.readInput(pending_, 0) > 0) {
    }
    // Typed, not pasted: a paste's control bytes never act. (A paste still in progress is rare enough
    // here, between two files of a sort, to be looked at as typing.)
    const std::size_t at = inPaste_ ? std::string::npos : pending_.find('\x03');
    if (at == std::string::npos) return false;
    pending_.erase(at, 1);
    return true;
}

void TerminalKeyboard::flush() {
    peeked_ = 0;
    inPaste_ = false;
    pending_.clear();
    terminal_.discardInput();
}
