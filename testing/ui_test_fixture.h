#pragma once
// For UI tests: a screen over a MemoryScreen and a keyboard over a ScriptedKeyboard, installed as
// theScreen and theKeyboard for the test's lifetime.
#include <gtest/gtest.h>

#include <string>

#include "ui/keyboard.h"
#include "ui/platform/memory_screen.h"
#include "ui/platform/scripted_keyboard.h"
#include "ui/screen.h"

class UiTest : public ::testing::Test {
protected:
    UiTest() : screen(display), keyboard(keys), previousScreen(theScreen), previousKeyboard(theKeyboard) {
        theScreen = &screen;
        theKeyboard = &keyboard;
    }
    ~UiTest() override {
        theScreen = previousScreen;
        theKeyboard = previousKeyboard;
    }

    std::string text(int column, int row, int length) const { return display.text(column, row, length); }
    std::uint8_t attributeAt(int column, int row) const { return display.attribute(column, row); }
    int cursorColumn() { return display.cursorColumn(); }
    int cursorRow() { return display.cursorRow(); }

    MemoryScreen display;
    ScriptedKeyboard keys;
    Screen screen;
    Keyboard keyboard;

private:
    Screen* previousScreen;
    Keyboard* previousKeyboard;
};
