#pragma once
// ScriptedKeyboard: a keyboard driver that plays a fixed list of keys, for tests. A waiting read after
// the last key throws Error, so a test whose widget asks for more keys than scripted fails instead of
// hanging.
#include <deque>
#include <initializer_list>

#include "errors/error.h"
#include "ui/platform/keyboard_driver.h"

class ScriptedKeyboard : public KeyboardDriver {
public:
    ScriptedKeyboard() = default;
    ScriptedKeyboard(std::initializer_list<int> keys) : keys_(keys) {}

    void push(int key) { keys_.push_back(key); }
    void pushText(const char* text) {
        while (*text != '\0') keys_.push_back(static_cast<unsigned char>(*text++));
    }
    std::size_t remaining() const { return keys_.size(); }

    int read(bool wait) override {
        if (keys_.empty()) {
            if (wait) throw Error("The scripted keys ran out.");
            return 0;
        }
        int key = keys_.front();
        keys_.pop_front();
        return key;
    }
    int peek() override { return keys_.empty() ? 0 : keys_.front(); }
    void flush() override { keys_.clear(); }
    bool takeInterrupt() override {
        for (auto key = keys_.begin(); key != keys_.end(); ++key) {
            if (*key == 3) {
                keys_.erase(key);
                return true;
            }
        }
        return false;
    }

private:
    std::deque<int> keys_;
};
