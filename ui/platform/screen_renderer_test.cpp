/*
 * Checks ScreenRenderer's output byte for byte: the PC-to-SGR colour table, a flush that sends
 * only changed cells behind absolute moves, cursor shapes sent only when they change in both
 * dialects, and a forget() that makes the next render redraw the whole screen.
 */
#include "ui/platform/screen_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TEST(ScreenRenderer, PcColoursBecomeSgrColours) {
    // PC colour bits are BGR and ANSI's are RGB, so PC 1 (blue) gives 34 and PC 4 (red) gives 31;
    // bit 3 moves colours 8 to 15 up to 90-97.
    const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(ScreenRenderer::colours(static_cast<std::uint8_t>(colour)),
                  "\x1b[0;" + std::to_string(foreground[colour]) + ";40m");
    }
    for (int colour = 0; colour < 8; ++colour) {
        EXPECT_EQ(ScreenRenderer::colours(static_cast<std::uint8_t>(colour << 4 | 7)),
                  "\x1b[0;37;" + std::to_string(background[colour]) + "m");
    }
    // For 0x9E, bit 7 adds ;5, background (0x9E >> 4) & 7 = 1 gives 44, and foreground 14 gives 90
    // + ansiOrder[6] = 93.
    EXPECT_EQ(ScreenRenderer::colours(0x9E), "\x1b[0;93;44;5m");   // blinking yellow on blue
}

TEST(ScreenRenderer, SendsOnlyChangedCellsAfterAnAbsoluteMove) {
    ScreenModel model;
    ScreenRenderer renderer;
    std::string first = renderer.render(model);
    EXPECT_EQ(first.substr(0, 6), "\x1b[1;1H");
    EXPECT_EQ(renderer.render(model), "\x1b[1;1H");   // nothing changed: only the cursor's place

    const std::uint8_t cells[6] = {'a', 0x1E, 0xB0, 0x1E, 0x00, 0x4F};
    model.putCells(78, 2, cells, 3);   // two cells at the end of row 2, one at the start of row 3
    model.setCursor(5, 6);
    // The first two cells sit at columns 78 and 79 of row 2, so one move and one SGR cover both;
    // the third starts row 3, where nextColumn 80 does not match, so a new move comes first, and
    // the flush ends with the cursor at 7;6.
    EXPECT_EQ(renderer.render(model), "\x1b[3;79H\x1b[0;93;44ma\xe2\x96\x91\x1b[4;1H\x1b[0;97;41m \x1b[7;6H");
}

TEST(ScreenRenderer, CursorShapeIsSentWhenItChanges) {
    ScreenModel model;
    ScreenRenderer renderer;
    EXPECT_NE(renderer.render(model).find("\x1b[?25h\x1b[3 q"), std::string::npos);
    model.setShape(CursorHidden);
    EXPECT_EQ(renderer.render(model), "\x1b[1;1H\x1b[?25l");
    model.setShape(CursorBlock);
    EXPECT_EQ(renderer.render(model), "\x1b[1;1H\x1b[?25h\x1b[1 q");
    EXPECT_EQ(renderer.render(model), "\x1b[1;1H");

    ScreenRenderer console(CursorDialect::linuxConsole);
    EXPECT_NE(console.render(model).find("\x1b[?25h\x1b[?8c"), std::string::npos);
    EXPECT_EQ(console.exitSequence(3, 4), "\x1b[0m\x1b[?7h\x1b[?2004l\x1b[?0c\x1b[?25h\x1b[5;4H");
}

TEST(ScreenRenderer, ForgetfulnessRedrawsEverything) {
    ScreenModel model;
    ScreenRenderer renderer;
    renderer.render(model);
    model.teletype("\a", 1);
    EXPECT_EQ(renderer.render(model, model.takeBells()), "\a\x1b[1;1H");
    renderer.forget();
    EXPECT_GT(renderer.render(model).size(), 2000u);
}
}  // namespace
