#pragma once
// ScreenState and ScreenImage: packed records whose sizes are part of their meaning (7 and 4007 bytes):
// an image is a state followed by every cell of the screen, and may be kept as one plain value.
#include <cstdint>

#include "ui/platform/screen_driver.h"

struct __attribute__((packed)) ScreenState {
    std::uint8_t attribute = 0;
    std::uint16_t shape = 0;
    std::uint16_t row = 0;
    std::uint16_t column = 0;
};
static_assert(sizeof(ScreenState) == 7);

struct __attribute__((packed)) ScreenImage {
    ScreenState state;
    std::uint8_t cells[screenCells * 2];   // row by row from row 0: character byte, attribute byte
};
static_assert(sizeof(ScreenImage) == 4007);
