#pragma once
// For the shell's screen tests: an in-memory screen and a scripted keyboard installed as theScreen and
// theKeyboard, where every waiting read first records the screen, so that a test can look at what the
// user saw when pressing each key. The test runs in a fresh current directory, as the program runs in
// its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "testing/temporary_directory.h"
#include "ui/keyboard.h"
#include "ui/platform/memory_screen.h"
#include "ui/platform/scripted_keyboard.h"
#include "ui/screen.h"

class WatchedKeyboard : public ScriptedKeyboard {
public:
    explicit WatchedKeyboard(MemoryScreen& display) : display_(display) {}
    void play(std::initializer_list<int> keys) {
        for (int key : keys) push(key);
    }
    int read(bool wait) override {
        if (wait) seen.push_back(display_.model());
        return ScriptedKeyboard::read(wait);
    }
    std::vector<ScreenModel> seen;   // the screen at each waiting read, in order

private:
    MemoryScreen& display_;
};

class ShellUiTest : public ::testing::Test {
protected:
    ShellUiTest()
        : keys(display), screen(display), keyboard(keys), previousScreen_(theScreen),
          previousKeyboard_(theKeyboard), previousDirectory_(std::filesystem::current_path()) {
        theScreen = &screen;
        theKeyboard = &keyboard;
        std::filesystem::current_path(directory.path());
    }
    ~ShellUiTest() override {
        std::filesystem::current_path(previousDirectory_);
        theScreen = previousScreen_;
        theKeyboard = previousKeyboard_;
    }

    // `length` characters of row `row` from `column`, as the screen showed them at the n-th key.
    std::string seenText(std::size_t n, int column, int row, int length) const {
        return keys.seen.at(n).rowText(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(length));
    }
    std::uint8_t seenAttribute(std::size_t n, int column, int row) const {
        return keys.seen.at(n).attribute(column, row);
    }

    TemporaryDirectory directory;
    MemoryScreen display;
    WatchedKeyboard keys;
    Screen screen;
    Keyboard keyboard;

private:
    Screen* previousScreen_;
    Keyboard* previousKeyboard_;
    std::filesystem::path previousDirectory_;
};
