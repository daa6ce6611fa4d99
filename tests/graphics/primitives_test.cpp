// The primitives on the real canvas: how often a pixel is plotted shows through a blend.
#include "graphics/canvas.h"
#include "graphics/primitives.h"
#include "interp/machine.h"
#include "media/screen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Draws circles, discs, boxes and lines in half-transparent white on a black canvas and reads back
// the grey each pixel ends up with, which grows brighter with every plot. SetUp rebuilds the pen,
// the blend registers and the screen size, since they are globals that outlive a test. The tests
// then compare chosen pixels, or count pixels over the first 256 by 256 words.
class PrimitiveBlendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetMachine(); // white pen
        screenWidth = 256;
        screenHeight = 256;
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        machine.registers[11] = 128;
        machine.registers[12] = 1; // half-transparent blend
    }
    // Words run down a column first, so (10, 13) is word 10 * 256 + 13 = 2573.
    static uint32_t pixel(int32_t x, int32_t y) { return Canvas[x * 256 + y]; }
};

// White at T = 128 over black gives 127 after one plot and 191 after two.
constexpr uint32_t kOnce = 0x7F7F7F;
constexpr uint32_t kTwice = 0xBFBFBF;

TEST_F(PrimitiveBlendTest, OutlineDiagonalPointsAreBlendedTwice) {
    ASSERT_TRUE(drawCircle(10, 10, 3));
    for (const auto& p : {std::pair{12, 12}, {8, 8}, {8, 12}, {12, 8}})
        EXPECT_EQ(pixel(p.first, p.second), kTwice) << p.first << "," << p.second;
    for (const auto& p : {std::pair{10, 13}, {13, 10}, {11, 13}, {7, 9}})
        EXPECT_EQ(pixel(p.first, p.second), kOnce) << p.first << "," << p.second;
}

TEST_F(PrimitiveBlendTest, ZeroRadiusOutlineBlendsTheCentreFourTimes) {
    ASSERT_TRUE(drawCircle(10, 10, 0));
    // 0 -> 127 -> 191 -> 223 -> 239
    EXPECT_EQ(pixel(10, 10), 0xEFEFEFu);
}

TEST_F(PrimitiveBlendTest, DiscsBoxesAndLinesBlendEachPixelOnce) {
    // The shapes must stay apart, or a shared pixel would be blended twice: the disc ends at x =
    // 100, the box starts at x = 120, and the line keeps to y = 130 and beyond.
    fillCircle(60, 60, 40);
    fillBox(120, 10, 200, 90);
    drawLine(10, 200, 250, 130);
    const size_t once = static_cast<size_t>(std::count(Canvas, Canvas + 256 * 256, kOnce));
    const size_t drawn = static_cast<size_t>(
        std::count_if(Canvas, Canvas + 256 * 256, [](uint32_t w) { return w != 0; }));
    // Without this floor, a canvas left black would pass, with both counts at 0.
    EXPECT_GT(once, 80u * 80u);
    EXPECT_EQ(once, drawn);
}

TEST_F(PrimitiveBlendTest, ClearingIgnoresTheDrawingMode) {
    fillBox(0, 0, 255, 255);
    machine.registers[12] = 4096;
    machine.registers[8] = 255;
    clearCanvas();
    EXPECT_TRUE(std::all_of(Canvas, Canvas + 256 * 256, [](uint32_t w) { return w == 0; }));
}

} // namespace
