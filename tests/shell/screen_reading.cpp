// Reading shell text back from the window, for the tests' assertions.
//
// A cell is recognised by its ink alone, so the same reader serves opaque and transparent
// text on any background; printable ASCII is tried first, so a blank cell reads as a space
// rather than as one of the other empty glyphs.
#include "screen_reading.h"

#include "font/font.h"

ScreenCopy copyScreen() {
    ScreenCopy copy;
    copy.width = screenWidth;
    copy.height = screenHeight;
    captureScreen(copy.words);
    return copy;
}

uint32_t wordOf(RgbColor colour) {
    return colour.red << 16 | colour.green << 8 | colour.blue;
}

namespace {

uint64_t inkOf(const ScreenCopy& screen, int32_t x, int32_t y, uint32_t word) {
    uint64_t bits = 0;
    for (int32_t k = 0; k < 8; ++k) {
        for (int32_t r = 0; r < 8; ++r) {
            const int32_t px = x + k, py = y + r;
            if (px < 0 || py < 0 || px >= screen.width || py >= screen.height) continue;
            if (screen.at(px, py) == word) bits |= uint64_t{1} << (k * 8 + r);
        }
    }
    return bits;
}

uint64_t glyphInk(uint32_t c) {
    uint64_t bits = 0;
    for (uint32_t i = 0; i < 64; ++i)
        if (GlyphTable[c * 64 + i] != 0) bits |= uint64_t{1} << i;
    return bits;
}

char recognise(uint64_t ink) {
    for (uint32_t c = 32; c < 127; ++c)
        if (glyphInk(c) == ink) return static_cast<char>(c);
    for (uint32_t c = 0; c < 256; ++c)
        if (glyphInk(c) == ink) return static_cast<char>(c);
    return '?';
}

} // namespace

std::string readText(const ScreenCopy& screen, int32_t x, int32_t y, int32_t n, RgbColor colour) {
    std::string text;
    const uint32_t word = wordOf(colour);
    for (int32_t i = 0; i < n; ++i) text.push_back(recognise(inkOf(screen, x + 8 * i, y, word)));
    return text;
}

bool allOf(const ScreenCopy& screen, int32_t x, int32_t y, int32_t w, int32_t h, RgbColor colour) {
    const uint32_t word = wordOf(colour);
    for (int32_t i = x; i < x + w; ++i)
        for (int32_t j = y; j < y + h; ++j)
            if (screen.at(i, j) != word) return false;
    return true;
}
