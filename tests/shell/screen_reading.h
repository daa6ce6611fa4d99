// Reading the window back in tests: a copy of the surface, its pixels, and the shell text in
// it, recognised cell by cell against the glyph table.
#pragma once

#include "media/screen.h"

#include <cstdint>
#include <string>
#include <vector>

// The window as 0x00RRGGBB words, column-major with stride H, as captureScreen gives it.
struct ScreenCopy {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> words;
    uint32_t at(int32_t x, int32_t y) const {
        return words[static_cast<size_t>(x) * static_cast<size_t>(height) + y];
    }
};

ScreenCopy copyScreen();

uint32_t wordOf(RgbColor colour);

// The n characters drawn in colour from (x, y) on one text row: each 8 x 8 cell is matched
// against the glyphs, its ink being the pixels of that colour. A cell that matches no glyph
// reads as '?'; blank cells read as spaces.
std::string readText(const ScreenCopy& screen, int32_t x, int32_t y, int32_t n, RgbColor colour);

// Whether every pixel of the rectangle is the colour.
bool allOf(const ScreenCopy& screen, int32_t x, int32_t y, int32_t w, int32_t h, RgbColor colour);
