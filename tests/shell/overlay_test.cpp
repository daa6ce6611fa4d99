// The debug overlay over a picture: each label and value at its place and in its colour.
#include "shell/overlay.h"

#include "interp/machine.h"
#include "shell_fixture.h"

#include <cmath>
#include <limits>

namespace {

using OverlayTest = ShellTest;

// One expected piece of text, with the window position of its top left corner in pixels.
struct Text {
    int32_t x, y;
    RgbColor colour;
    std::string text;
};

// Only as many characters are read as the expected text has. A blank at its end therefore checks
// that the value stops there; without one, only the beginning is compared.
void expectTexts(const ScreenCopy& s, std::initializer_list<Text> texts) {
    for (const Text& t : texts)
        EXPECT_EQ(readText(s, t.x, t.y, static_cast<int32_t>(t.text.size()), t.colour), t.text)
            << "at (" << t.x << ", " << t.y << ")";
}

TEST_F(OverlayTest, AfterAResetShowsTheStartValues) {
    // A background other than black lets the checks at the end tell the texts' own black boxes
    // from untouched picture.
    clearScreen(colours::blue);
    drawDebugOverlay();
    const ScreenCopy s = copyScreen();
    const RgbColor yellow = colours::yellow, white = colours::white, red = colours::red,
                   green = colours::green;
    expectTexts(s, {
                       {0, 0, yellow, "ix:"},
                       {24, 0, white, "0 "},
                       {0, 8, yellow, "iy:"},
                       {24, 8, white, "0 "},
                       {0, 16, yellow, "id:"},
                       {24, 16, white, "1 "},
                       {0, 24, yellow, "instr:"},
                       {64, 24, yellow, "im:"},
                       {88, 24, white, "0 "},
                       {0, 32, yellow, "ticks:"},
                       {48, 32, white, "0 "},
                       {0, 40, yellow, "dc:"},
                       {24, 40, white, "1.0000 "},
                   });
    // The thirteen registers take the rows from y 48 to 151, and 2, 3 and 4 start at 255. The
    // twelve stack rows follow from y 152 and end at 247.
    for (int32_t i = 0; i < 13; ++i)
        EXPECT_EQ(readText(s, 0, 48 + 8 * i, 9, red), i >= 2 && i <= 4 ? "255.0000 " : "0.0000   ")
            << "register " << i;
    for (int32_t k = 0; k < 12; ++k)
        EXPECT_EQ(readText(s, 0, 152 + 8 * k, 7, green), "0.0000 ") << "stack row " << k;
    // Opaque on black, and only where the texts are: the picture stays around them.
    EXPECT_TRUE(allOf(s, 32, 0, 224, 24, colours::blue));
    EXPECT_TRUE(allOf(s, 72, 152, 184, 104, colours::blue));
    EXPECT_TRUE(allOf(s, 0, 248, 256, 8, colours::blue));
}

TEST_F(OverlayTest, ShowsTheCurrentStateWithReadableNonNumbers) {
    // The largest 32-bit value must be shown as unsigned, not as -1.
    machine.ix = 4294967295u;
    // The instruction is shown as its character code, so '>' appears as 62.
    machine.instr = '>';
    machine.im = -2;
    machine.ticks = 123456;
    machine.dc = 0.01;
    machine.registers[0] = std::numeric_limits<double>::infinity();
    machine.registers[1] = -std::numeric_limits<double>::infinity();
    machine.registers[5] = std::nan("");
    // Four decimals are shown, rounded: -1.23456 appears as -1.2346 in the row of register 12, at
    // y 48 + 12 * 8 = 144.
    machine.registers[12] = -1.23456;
    machine.registers[13] = 99; // not shown
    // The stack is listed from the top downwards and wraps below slot 0: slot 0 at y 152,
    // kRingMask at 160, and kRingMask - 10 in the last row, at 240.
    machine.sp = 0;
    machine.stack[0] = 1;
    machine.stack[kRingMask] = 2;
    machine.stack[kRingMask - 10] = 3;
    machine.stack[kRingMask - 11] = 4; // the thirteenth slot: not shown
    clearScreen(colours::black);
    drawDebugOverlay();
    const ScreenCopy s = copyScreen();
    expectTexts(s, {
                       {24, 0, colours::white, "4294967295"},
                       {48, 24, colours::white, "62"},
                       {88, 24, colours::white, "-2"},
                       {48, 32, colours::white, "123456"},
                       {24, 40, colours::white, "0.0100"},
                       {0, 48, colours::red, "inf "},
                       {0, 56, colours::red, "-inf "},
                       {0, 88, colours::red, "nan "},
                       {0, 144, colours::red, "-1.2346"},
                       {0, 152, colours::green, "1.0000"},
                       {0, 160, colours::green, "2.0000"},
                       {0, 240, colours::green, "3.0000"},
                   });
    // A thirteenth stack row would start at y 248, so this strip must stay black.
    EXPECT_TRUE(allOf(s, 0, 248, 256, 8, colours::black));
}

} // namespace
