// A small program that exercises the UI on a real terminal, for the end-to-end tests in tmux (not
// the product). Without arguments it paints the desktop and runs a menu; "/S" behaves like the
// unattended mode: transcript lines and a line report, never a full screen.
#include <cstring>
#include <iostream>
#include <string>

#include "output/console.h"
#include "shell/error_report.h"
#include "ui/keyboard.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/text_window.h"
#include "ui/value_fields.h"

namespace {
const char* const failureText = "Cannot sort TICs, no \"DEFAULT\" TIC area.";

class ErrorBoxEntry : public MenuItem {
public:
    int execute() override {
        reportError(Error(failureText));
        return 0;
    }
};

// The screen handed to the console stream and taken back, as the interactive sort does it.
class TranscriptEntry : public MenuItem {
public:
    int execute() override {
        ScreenImage image;
        theScreen->saveScreen(image);
        theScreen->setForeground(15);
        theScreen->setBackground(0);
        theScreen->clearRect(0, 0, 79, 24);
        for (int line = 1; line <= 30; ++line) std::cout << "Transcript line " << line << std::endl;
        std::cout << "Press any key..." << std::endl;
        waitKey();
        theScreen->restoreScreen(image);
        return 0;
    }
};

// One input field in a dialog box; the value stays for the next time.
class FieldEntry : public MenuItem {
public:
    int execute() override {
        FramedTextWindow box(20, 7, 59, 9);
        box.frame().setTitle("Field");
        box.open();
        box.clear();
        box.writeText("Name: ");
        theScreen->setCursor(26, 7);
        theScreen->setForeground(4);
        theScreen->setBackground(7);
        StringField field(value_, 20);
        field.edit(*theKeyboard);
        box.nextLine();
        box.print(("Stored: [" + value_ + "]").c_str());
        box.nextLine();
        box.promptAnyKey();
        box.close();
        return 0;
    }

private:
    std::string value_ = "ABC";
};

// Shows the code of every key until Escape.
class KeyCodesEntry : public MenuItem {
public:
    int execute() override {
        FramedTextWindow box(10, 4, 69, 18);
        box.frame().setTitle("Key codes");
        box.open();
        box.clear();
        for (int key = 0; key != Key::escape;) {
            key = waitKey();
            box.print(("[" + std::to_string(key) + "] ").c_str());
        }
        box.close();
        return 0;
    }
};

class FailEntry : public MenuItem {
public:
    int execute() override { throw Error("The demo failed on purpose."); }
};

class ColoursEntry : public MenuItem {
public:
    int execute() override {
        FramedTextWindow box(10, 4, 69, 9);
        box.frame().setTitle("Colours");
        box.open();
        box.clear();
        for (int colour = 0; colour < 16; ++colour) {
            theScreen->setCursor(static_cast<std::uint16_t>(10 + colour * 2), 5);
            theScreen->writeColored("\xDB\xDB", colour, 0);
            theScreen->setCursor(static_cast<std::uint16_t>(10 + colour * 2), 6);
            theScreen->writeColored("  ", 0, colour & 7);
        }
        theScreen->setCursor(10, 7);
        theScreen->writeColored("blink", 0x8E, 1);
        box.nextLine();
        box.nextLine();
        box.nextLine();
        box.nextLine();
        box.promptAnyKey();
        box.close();
        return 0;
    }
};

int unattended() {
    std::cout << "Sorting the TIC area" << std::endl;
    std::cout << "  nothing to do" << std::endl;
    throw Error(failureText);
}
}  // namespace

int main(int argc, char** argv) {
    setUpConsoleStream();
    try {
        if (argc > 1 && (std::strncmp(argv[1], "/S", 2) == 0 || std::strncmp(argv[1], "/s", 2) == 0)) return unattended();
        theScreen->paintDesktop("Quillon UI demo");
        ErrorBoxEntry errorBox;
        TranscriptEntry transcript;
        FieldEntry field;
        KeyCodesEntry keyCodes;
        ColoursEntry colours;
        FailEntry fail;
        errorBox.label = "Error box";
        transcript.label = "Transcript";
        field.label = "Input field";
        keyCodes.label = "Key codes";
        colours.label = "Colours";
        fail.label = "Fail";
        Menu menu("Demo");
        for (MenuItem* item : {static_cast<MenuItem*>(&errorBox), static_cast<MenuItem*>(&transcript),
                               static_cast<MenuItem*>(&field), static_cast<MenuItem*>(&keyCodes),
                               static_cast<MenuItem*>(&colours), static_cast<MenuItem*>(&fail)}) {
            menu.addItem(*item);
        }
        menu.execute();
        return 0;
    } catch (const Error& error) {
        reportLine(error);
        return 1;
    }
}
