// The program's one screen and one keyboard, on the controlling terminal. All in one file so that
// their order is fixed: built before main in this order, destroyed after it in reverse, the screen's
// last words (the normal cursor) reaching the terminal before it is given back.
#include "ui/keyboard.h"
#include "ui/platform/terminal.h"
#include "ui/platform/terminal_keyboard.h"
#include "ui/platform/terminal_screen.h"
#include "ui/screen.h"

namespace {
Terminal terminal;
TerminalScreen terminalScreen(terminal);
TerminalKeyboard terminalKeyboard(terminal);
Screen screen(terminalScreen);
Keyboard keyboard(terminalKeyboard);
}  // namespace

Screen* theScreen = &screen;
Keyboard* theKeyboard = &keyboard;
