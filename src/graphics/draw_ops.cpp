// Drawing instructions: a pixel, a line, a box, a circle and a disc from the position
// registers, clearing the canvas, and reading a pixel back.
//
// Each shape takes its operands from fixed registers (0 and 1 the position, 6 and 7 the
// second point, 5 the radius) with one conversion per operand: the point, circle and disc
// reduce the position into the canvas, while the line and box take whole numbers and clip.
// The pixel read reduces like plotPixel, absolute value first, so for negative registers it
// may read another pixel than the one P plotted.
//
// The shapes charge the work meter about a unit per pixel they may cover within the canvas;
// a box or disc mostly outside it is charged for its bounding box's part inside, at most W x H.
#include <algorithm>
#include <cstdlib>

#include "graphics/canvas.h"
#include "graphics/coordinates.h"
#include "graphics/graphics_units.h"
#include "graphics/primitives.h"
#include "interp/machine.h"
#include "media/screen.h"

namespace {

const double* const reg = machine.registers;

// The length of the part of [from, to) inside [0, side).
uint64_t overlap(int64_t from, int64_t to, uint32_t side) {
    const int64_t first = std::max<int64_t>(from, 0);
    const int64_t end = std::min<int64_t>(to, side);
    return end > first ? static_cast<uint64_t>(end - first) : 0;
}

// Register 5's toUint32 with its 32 bits read as a signed number, so -1 stays -1.
int32_t radius() {
    const uint32_t bits = toUint32(reg[5]);
    if (bits < 0x80000000u) return static_cast<int32_t>(bits);
    return static_cast<int32_t>(static_cast<int64_t>(bits) - 4294967296);
}

void plotAtPosition() {
    plotPixel(columnOf(reg[0]), rowOf(reg[1]));
}

void drawLineInstruction() {
    int32_t x1, y1, x2, y2;
    if (clipSegment(toInt32(reg[0]), toInt32(reg[1]), toInt32(reg[6]), toInt32(reg[7]), x1, y1, x2,
                    y2) &&
        drawLine(x1, y1, x2, y2)) {
        // Both ends are inside the canvas, so the differences are small.
        chargeWork(static_cast<uint64_t>(std::max(std::abs(x2 - x1), std::abs(y2 - y1))) + 1);
    }
}

void fillBoxInstruction() {
    const int32_t x1 = toInt32(reg[0]), y1 = toInt32(reg[1]);
    const int32_t x2 = toInt32(reg[6]), y2 = toInt32(reg[7]);
    fillBox(x1, y1, x2, y2);
    chargeWork(overlap(x1, x2, canvasWidth()) * overlap(y1, y2, canvasHeight()));
}

// The centre is already inside the canvas, so the radius decides whether the outline fits.
void drawCircleInstruction() {
    const int32_t r = radius();
    if (drawCircle(columnOf(reg[0]), rowOf(reg[1]), r) && r >= 0)
        chargeWork(8 * (static_cast<uint64_t>(r) + 1));
}

void fillCircleInstruction() {
    const int32_t x = columnOf(reg[0]), y = rowOf(reg[1]), r = radius();
    if (fillCircle(x, y, r) && r >= 0)
        chargeWork(overlap(int64_t{x} - r, int64_t{x} + r + 1, canvasWidth()) *
                   overlap(int64_t{y} - r, int64_t{y} + r + 1, canvasHeight()));
}

void clearInstruction() {
    clearCanvas();
    chargeWork(uint64_t{canvasWidth()} * canvasHeight());
}

void readPixel() {
    const uint32_t h = canvasHeight();
    const uint32_t column = unsignedMagnitude(toInt32(reg[0])) % canvasWidth();
    const uint32_t row = unsignedMagnitude(toInt32(reg[1])) % h;
    // A window taller or wider than the buffer can hold reads black beyond its end.
    const uint64_t index = static_cast<uint64_t>(column) * h + row;
    const ColourBytes c = unpackColour(index < kCanvasWords ? Canvas[index] : 0u);
    push(c.red);
    push(c.green);
    push(c.blue);
}

const InstructionRow kPlainRows[] = {
    {'P', plotAtPosition, "plot", "( -- )",
     "plot: draws one pixel with the pen at the position in registers 0 and 1", kRunsInBlocks},
    {'L', drawLineInstruction, "line", "( -- )",
     "line: from (reg 0, reg 1) to (reg 6, reg 7), clipped to the canvas"},
    {'B', fillBoxInstruction, "box", "( -- )",
     "box: fills from corner (reg 0, reg 1) up to, not including, corner (reg 6, reg 7)"},
    {'C', drawCircleInstruction, "circle", "( -- )",
     "circle: outline around (reg 0, reg 1) with radius reg 5, drawn only if it fits"},
    {'F', fillCircleInstruction, "disc", "( -- )",
     "disc: fills the circle around (reg 0, reg 1) with radius reg 5, cut at the edges"},
    {'c', clearInstruction, "clear", "( -- )", "clear: sets the whole canvas to black"},
};

const InstructionRow kExtendedRows[] = {
    {'P', readPixel, "read pixel", "( -- r g b )",
     "read pixel: the colour at column |reg 0| mod W, row |reg 1| mod H"},
};

} // namespace

const InstructionUnit drawUnit = makeUnit("Drawing", kPlainRows, kExtendedRows);
