// Drawing instructions: a pixel, a line, a box, a circle and a disc from the position
// registers, clearing the canvas, and reading a pixel back.
//
// Each shape takes its operands from fixed registers (0 and 1 the position, 6 and 7 the
// second point, 5 the radius) with one conversion per operand: the point, circle and disc
// reduce the position into the canvas, while the line and box take whole numbers and clip.
// The pixel read reduces like plotPixel, absolute value first, so for negative registers it
// may read another pixel than the one P plotted.
#include "graphics/canvas.h"
#include "graphics/coordinates.h"
#include "graphics/graphics_units.h"
#include "graphics/primitives.h"
#include "interp/machine.h"
#include "media/screen.h"

namespace {

const double* const reg = machine.registers;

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
                    y2))
        drawLine(x1, y1, x2, y2);
}

void fillBoxInstruction() {
    fillBox(toInt32(reg[0]), toInt32(reg[1]), toInt32(reg[6]), toInt32(reg[7]));
}

// The centre is already inside the canvas, so the radius decides whether the outline fits.
void drawCircleInstruction() {
    drawCircle(columnOf(reg[0]), rowOf(reg[1]), radius());
}

void fillCircleInstruction() {
    fillCircle(columnOf(reg[0]), rowOf(reg[1]), radius());
}

void clearInstruction() {
    clearCanvas();
}

void readPixel() {
    const uint32_t h = canvasHeight();
    const uint32_t column = magnitudeOf(toInt32(reg[0])) % canvasWidth();
    const uint32_t row = magnitudeOf(toInt32(reg[1])) % h;
    // A window taller or wider than the buffer can hold reads black beyond its end.
    const uint64_t index = static_cast<uint64_t>(column) * h + row;
    const ColourBytes c = unpackColour(index < kCanvasWords ? Canvas[index] : 0u);
    push(c.red);
    push(c.green);
    push(c.blue);
}

const InstructionRow kPlainRows[] = {
    {'P', plotAtPosition, "( -- )",
     "plot: draws one pixel with the pen at the position in registers 0 and 1"},
    {'L', drawLineInstruction, "( -- )",
     "line: from (reg 0, reg 1) to (reg 6, reg 7), clipped to the canvas"},
    {'B', fillBoxInstruction, "( -- )",
     "box: fills from corner (reg 0, reg 1) up to, not including, corner (reg 6, reg 7)"},
    {'C', drawCircleInstruction, "( -- )",
     "circle: outline around (reg 0, reg 1) with radius reg 5, drawn only if it fits"},
    {'F', fillCircleInstruction, "( -- )",
     "disc: fills the circle around (reg 0, reg 1) with radius reg 5, cut at the edges"},
    {'c', clearInstruction, "( -- )", "clear: sets the whole canvas to black"},
};

const InstructionRow kExtendedRows[] = {
    {'P', readPixel, "( -- r g b )",
     "read pixel: the colour at column |reg 0| mod W, row |reg 1| mod H"},
};

} // namespace

const InstructionUnit drawUnit = {
    "Drawing",
    kPlainRows,
    sizeof kPlainRows / sizeof kPlainRows[0],
    kExtendedRows,
    sizeof kExtendedRows / sizeof kExtendedRows[0],
};
