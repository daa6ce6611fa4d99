// Colour conversions between the pen's red, green and blue and hue, saturation and value.
// Operands are whole numbers clamped to a byte, so a negative value and the out-of-range
// result of the conversion (INT32_MIN) both count as 0.
#include <algorithm>

#include "graphics/colour.h"
#include "graphics/graphics_units.h"
#include "interp/machine.h"

namespace {

int32_t colourOperand() {
    return std::clamp(toInt32(pop()), 0, 255);
}

// Red ends on top, so the output keeps the input's top-first order.
void hsvToRgbInstruction() {
    const int32_t hue = colourOperand();
    const int32_t saturation = colourOperand();
    const int32_t value = colourOperand();
    const ColourTriple rgb = hsvToRgb(hue, saturation, value);
    push(rgb.c);
    push(rgb.b);
    push(rgb.a);
}

// Value ends on top, so the output reverses the input's order.
void rgbToHsvInstruction() {
    const int32_t red = colourOperand();
    const int32_t green = colourOperand();
    const int32_t blue = colourOperand();
    const ColourTriple hsv = rgbToHsv(red, green, blue);
    push(hsv.a);
    push(hsv.b);
    push(hsv.c);
}

const InstructionRow kPlainRows[] = {
    {'H', hsvToRgbInstruction, "hsv to rgb", "( v s h -- b g r )",
     "HSV to RGB: hue, saturation and value, bytes with h on top, give red on top", kRunsInBlocks},
};

const InstructionRow kExtendedRows[] = {
    {'H', rgbToHsvInstruction, "rgb to hsv", "( b g r -- h s v )",
     "RGB to HSV: red, green and blue, bytes with r on top, give value on top"},
};

} // namespace

const InstructionUnit colourUnit = makeUnit("Colour models", kPlainRows, kExtendedRows);
