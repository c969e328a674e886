// Prints what the terminal driver sends for typical repaints: each is one write of this many bytes.
// A measurement to watch, not a test: the renderer sends only the cells that changed.
#include <cstdio>
#include <string>

#include "ui/menu.h"
#include "ui/platform/memory_screen.h"
#include "ui/platform/screen_renderer.h"
#include "ui/screen.h"

namespace {
// A menu item that does nothing; it only gives the menu entries to draw.
class Nothing : public MenuItem {
public:
    int execute() override { return 0; }
};

// render() returns the bytes for the cells that changed since the previous render, so its size is
// the cost of that repaint.
std::size_t flush(ScreenRenderer& renderer, MemoryScreen& display) { return renderer.render(display.model()).size(); }
}  // namespace

int main() {
    MemoryScreen display;
    Screen screen(display);
    // theScreen is pointed at this screen before anything is painted.
    theScreen = &screen;
    ScreenRenderer renderer;

    screen.paintDesktop("Quillon v1.000");
    // The first paint also counts the takeover sequence, which is sent only once.
    std::size_t first = ScreenRenderer::takeoverSequence().size() + flush(renderer, display);
    std::printf("first paint of the desktop (takeover included): %zu bytes\n", first);

    screen.paintDesktop(nullptr);
    std::printf("desktop painted again, nothing changed:         %zu bytes\n", flush(renderer, display));

    screen.setForeground(15);
    screen.setBackground(0);
    screen.clearRect(0, 0, 79, 24);
    for (int line = 0; line < 30; ++line) screen.writeTty("Transcript line of some length, as a sort writes it\r\n");
    // The transcript's own bytes are flushed and discarded, so the next figure counts only the
    // desktop painted over it.
    flush(renderer, display);
    screen.paintDesktop(nullptr);
    std::printf("desktop over a full-screen transcript:          %zu bytes\n", flush(renderer, display));

    Nothing one, two;
    one.label = "Edit Configuration";
    two.label = "Sort TICs";
    Menu menu("Main Menu");
    menu.addItem(one);
    menu.addItem(two);
    menu.drawMenu();
    std::printf("main menu drawn over the desktop:               %zu bytes\n", flush(renderer, display));
    // The menu is drawn a second time, and the figure counts only the cells that changed.
    menu.drawMenu();
    std::printf("main menu repainted after an action:            %zu bytes\n", flush(renderer, display));
    return 0;
}
