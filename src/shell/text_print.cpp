// Shell text with the built-in 8 x 8 font, written straight into the window surface, and the
// text forms of the numbers the shell shows.
//
// Positions are carried in 64-bit so that a start far outside the window cannot overflow while
// it advances; every pixel is bounds-checked against W x H before it is written.
#include "shell/text_print.h"

#include "font/font.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int64_t kCell = 8;

// The position after a text packed as x * H + y in wrapping 32-bit arithmetic; in range for
// every position the printer itself produces.
int32_t packPosition(int64_t x, int64_t y) {
    const uint64_t packed =
        static_cast<uint64_t>(x) * static_cast<uint64_t>(screenHeight) + static_cast<uint64_t>(y);
    return static_cast<int32_t>(static_cast<uint32_t>(packed));
}

} // namespace

int32_t printText(const std::string& text, int32_t x, int32_t y, RgbColor foreground, bool opaque,
                  RgbColor background) {
    const int64_t width = screenWidth;
    const int64_t height = screenHeight;
    int64_t cx = x;
    int64_t cy = y;
    if (text.empty()) return packPosition(cx, cy);

    const SurfacePixels surface = lockSurface();
    const uint32_t ink = mapColour(foreground);
    const uint32_t paper = mapColour(background);
    for (const char ch : text) {
        const uint8_t* glyph = &GlyphTable[static_cast<uint8_t>(ch) * 64u];
        for (int64_t r = 0; r < kCell; ++r) {
            const int64_t py = cy + r;
            if (py < 0 || py >= height || surface.pixels == nullptr) continue;
            uint32_t* row = surface.pixels + py * surface.pitchWords;
            for (int64_t k = 0; k < kCell; ++k) {
                const int64_t px = cx + k;
                if (px < 0 || px >= width) continue;
                if (glyph[k * kCell + r] != 0)
                    row[px] = ink;
                else if (opaque)
                    row[px] = paper;
            }
        }
        // Wrapping keeps the offset within the cell: text begun at x = 3 goes on at x = 3.
        cx += kCell;
        if (cx > width - kCell) {
            cx %= kCell;
            cy += kCell;
        }
        if (cy > height - kCell) cy %= kCell;
    }
    unlockSurface();
    return packPosition(cx, cy);
}

std::string valueToText(uint32_t value) {
    return std::to_string(value);
}

std::string valueToText(int32_t value) {
    return std::to_string(value);
}

std::string valueToText(double value, int32_t decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Zero prints without a sign, so -0.0 (the result of negating 0) reads like 0.0.
    if (value == 0.0) value = 0.0;
    // The largest double has 309 integer digits, and more decimals than 340 show nothing new.
    const int precision = decimals < 0 ? 0 : (decimals > 340 ? 340 : decimals);
    std::vector<char> buffer(320 + static_cast<size_t>(precision));
    const int n = std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
    return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

int32_t printValue(uint32_t value, int32_t x, int32_t y, RgbColor foreground, bool opaque,
                   RgbColor background) {
    return printText(valueToText(value), x, y, foreground, opaque, background);
}

int32_t printValue(int32_t value, int32_t x, int32_t y, RgbColor foreground, bool opaque,
                   RgbColor background) {
    return printText(valueToText(value), x, y, foreground, opaque, background);
}

int32_t printValue(double value, int32_t decimals, int32_t x, int32_t y, RgbColor foreground,
                   bool opaque, RgbColor background) {
    return printText(valueToText(value, decimals), x, y, foreground, opaque, background);
}
