// The whole-screen image: the screen's state and all its cells as one plain value, for handing the
// screen over to the console stream and taking it back exactly as it was.
#include "ui/screen.h"

void Screen::saveScreen(ScreenImage& image) {
    saveState(image.state);
    readCells(0, 0, screenColumns - 1, screenRows - 1, image.cells);
}

void Screen::restoreScreen(const ScreenImage& image) {
    writeCells(0, 0, screenColumns - 1, screenRows - 1, image.cells);
    restoreState(image.state);
}
