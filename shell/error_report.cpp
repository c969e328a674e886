/*
 * Shows an error's message in one of two ways: as a teletype line at the cursor, or in a framed
 * box that waits for a key.
 */
#include "shell/error_report.h"

#include "ui/screen.h"
#include "ui/text_window.h"

void reportLine(const Error& error) {
    theScreen->newLine(1);
    theScreen->writeTty(error.message().c_str());
}

void reportError(const Error& error) {
    FramedTextWindow box;
    box.frame().setTitle("ERROR");
    // Foreground 15 on background 4; the tests read this back as attribute 0x4F.
    box.setColors(15, 4);
    box.open();
    box.clear();
    box.nextLine();
    box.print(" ");
    box.print(error.message().c_str());
    box.nextLine();
    box.print(" ");
    box.promptAnyKey();
    box.close();
}
