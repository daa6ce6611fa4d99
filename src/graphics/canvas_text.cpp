// Glyphs, strings, the text cursor and number text on the canvas.
//
// Number text is formatted into a buffer on the stack sized for the longest text a double can
// give: "%.6f" writes every integer digit, over 300 of them for the largest values, and all of
// them are drawn. Nothing here allocates, as the instructions that call it run in the
// interpreter's inner loop.
#include "graphics/canvas_text.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "font/font.h"
#include "graphics/canvas.h"
#include "graphics/coordinates.h"
#include "interp/machine.h"

namespace {

// Sign, the integer digits of DBL_MAX, the point, six decimals and the terminator.
constexpr size_t kNumberTextCapacity =
    1 + (std::numeric_limits<double>::max_exponent10 + 1) + 1 + 6 + 1;
static_assert(kNumberTextCapacity >= 12, "room for every \"%i\" text too");

struct NumberText {
    char text[kNumberTextCapacity];
    size_t length;
};

// snprintf reports the full length it wanted; the buffer holds every double's text, so the
// clamp only keeps a formatter that writes more than the C library's honest.
void finishText(NumberText& t, int written) {
    if (written < 0) written = 0;
    t.length = static_cast<size_t>(written);
    if (t.length >= kNumberTextCapacity) t.length = kNumberTextCapacity - 1;
}

// Past the right or bottom edge the cursor keeps only its offset within the 8-pixel cell.
// The remainder is taken on the truncated value with exact floating-point arithmetic, so a
// register far outside the 32-bit range wraps too; plus infinity, the only value past an edge
// that has no remainder, becomes NaN, as fmod defines it.
double offsetInCell(double v) {
    return std::fmod(std::trunc(v), 8.0);
}

uint32_t drawText(const NumberText& t) {
    const double* reg = machine.registers;
    return drawString(t.text, t.length, columnOf(reg[0]), rowOf(reg[1]));
}

} // namespace

void drawGlyph(uint32_t code, int32_t x, int32_t y) {
    const uint32_t w = canvasWidth(), h = canvasHeight();
    // Callers pass positions inside the canvas; any other is first reduced as plotPixel
    // would, so the sums below stay far from the 32-bit limits.
    if (x < 0 || static_cast<uint32_t>(x) >= w) x = static_cast<int32_t>(unsignedMagnitude(x) % w);
    if (y < 0 || static_cast<uint32_t>(y) >= h) y = static_cast<int32_t>(unsignedMagnitude(y) % h);
    const uint8_t* glyph = GlyphTable + (code & 0xFFu) * 64;
    for (int32_t r = 0; r < 8; r++) {
        for (int32_t k = 0; k < 8; k++) {
            if (glyph[k * 8 + r]) plotPixel(x + k, y + r);
        }
    }
}

uint32_t drawString(const char* text, size_t length, int32_t x, int32_t y) {
    const int32_t w = static_cast<int32_t>(canvasWidth());
    const int32_t h = static_cast<int32_t>(canvasHeight());
    uint32_t count = 0;
    for (size_t i = 0; i < length; i++) {
        drawGlyph(static_cast<unsigned char>(text[i]), x, y);
        count++;
        x += 8;
        if (x > w - 8) {
            y += 8;
            x %= 8;
        }
        if (y > h - 8) y %= 8;
    }
    return count;
}

void advanceCursor() {
    double* reg = machine.registers;
    const double w = canvasWidth(), h = canvasHeight();
    reg[0] = reg[0] + 8.0;
    if (reg[0] > w - 8.0) {
        reg[0] = offsetInCell(reg[0]);
        reg[1] = reg[1] + 8.0;
    }
    // Checked after every character, whether or not the column wrapped.
    if (reg[1] > h - 8.0) reg[1] = offsetInCell(reg[1]);
}

void drawCursorCharacter(double v) {
    const double* reg = machine.registers;
    drawGlyph(toByte(v), columnOf(reg[0]), rowOf(reg[1]));
    advanceCursor();
}

uint32_t drawWholeNumber(double v) {
    NumberText t;
    finishText(t, std::snprintf(t.text, sizeof t.text, "%i", static_cast<int>(toInt32(v))));
    return drawText(t);
}

uint32_t drawRealNumber(double v) {
    NumberText t;
    finishText(t, std::snprintf(t.text, sizeof t.text, "%.6f", v));
    return drawText(t);
}
