// plotPixel: coordinate reduction, the conversions of the pen registers, and every drawing
// mode, each row an old pixel, the registers and the pixel expected after one plot.
#include "graphics/canvas.h"
#include "interp/machine.h"
#include "media/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Channel values are held as plain integers. The same type feeds the registers, seeds the old
// pixel and states the expected result, so a table row can be read across as one colour
// calculation.
struct Rgb {
    uint32_t r, g, b;
};

// Packs with the canvas's own packColour, so the tables need not know the channel order. The
// literal 0xFFFFFF used for white elsewhere is the same word in any order of three bytes.
uint32_t word(Rgb c) {
    return packColour(c.r, c.g, c.b);
}

// The canvas, its size and the registers are globals shared with plotPixel, so a test sets them
// up, plots, then reads Canvas back directly.
class PlotTest : public ::testing::Test {
  protected:
    // Tests that set no registers rely on resetMachine leaving a white pen and the plain drawing
    // mode, which is why they expect 0xFFFFFF.
    void SetUp() override {
        resetMachine();
        setSize(256, 256);
        // Clears the whole buffer and not just the 256 x 256 part in use, because wordsSet counts
        // over all of it.
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
    }
    // Changes the size alone. Pixels already in Canvas stay at their old word index, which stands
    // for another position once the height differs, so a test that changes size between cases
    // clears the canvas too.
    static void setSize(int32_t w, int32_t h) {
        screenWidth = w;
        screenHeight = h;
    }
    // Fills three consecutive registers: first = 2 sets the pen (2 to 4), first = 8 the second
    // colour (8 to 10). T in register 11 and the mode in register 12 are left as they are.
    static void setRegisters(uint32_t first, double a, double b, double c) {
        machine.registers[first] = a;
        machine.registers[first + 1] = b;
        machine.registers[first + 2] = c;
    }
    // The canvas is stored column by column, so the index is x * height + y; at height 200, pixel
    // (1, 3) is word 203. Nothing is reduced or range-checked here: pass coordinates already
    // inside the current size. The reference also lets a test seed the old pixel.
    static uint32_t& pixel(int32_t x, int32_t y) {
        return Canvas[static_cast<size_t>(x) * static_cast<size_t>(screenHeight) + y];
    }
    // Counts non-zero words over the whole buffer, so a stray write outside the visible area shows
    // up as well. A pixel plotted in black is not counted, so the count suits only plots in other
    // colours.
    static size_t wordsSet() {
        return static_cast<size_t>(
            std::count_if(Canvas, Canvas + kCanvasWords, [](uint32_t w) { return w != 0; }));
    }
};

// Most sizes used here have different width and height, so a remainder taken by the wrong one
// gives another pixel. For example, at 640 x 200 the point (-641, 403) becomes 641 % 640 = 1 and
// 403 % 200 = 3.
TEST_F(PlotTest, CoordinatesTakeTheAbsoluteValueThenTheRemainder) {
    struct Case {
        int32_t w, h, x, y, col, row;
    };
    const Case cases[] = {
        {256, 256, -3, 5, 3, 5},
        {256, 256, 256, 0, 0, 0},
        {256, 256, 258, 257, 2, 1},
        {640, 200, -1, -1, 1, 1},
        {640, 200, -641, 403, 1, 3},
        {640, 200, INT32_MAX, -INT32_MAX, 2147483647 % 640, 2147483647 % 200},
        // |INT32_MIN| is 2^31, taken without overflow.
        {640, 200, INT32_MIN, INT32_MIN, 128, 48},
        {1600, 1200, 1599, 1199, 1599, 1199},
        {64, 64, 63, -64, 63, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        setSize(c.w, c.h);
        plotPixel(c.x, c.y);
        // One word set in total, together with the next check, proves that the plot hit the
        // expected pixel and nothing else.
        EXPECT_EQ(wordsSet(), 1u);
        EXPECT_EQ(pixel(c.col, c.row), 0xFFFFFFu);
    }
}

TEST_F(PlotTest, WindowSizesBeyondTheBufferNeverWriteOutsideIt) {
    // Only broken callers set such sizes; the pixel is dropped rather than written past the end.
    setSize(2000, 2000);
    // Word 1999 * 2000 + 1999 = 3,999,999 lies beyond the 1,920,000 words of the buffer, although
    // the point is inside the claimed window.
    plotPixel(1999, 1999);
    plotPixel(959, 1999); // word 1,919,999: the last one
    EXPECT_EQ(Canvas[kCanvasWords - 1], 0xFFFFFFu);
    EXPECT_EQ(wordsSet(), 1u);
    // A zero size would make the remainder a division by zero, so plotPixel has to return before
    // reducing the coordinates. The negative sizes below must be dropped too, and the final count
    // of 1 covers all three plots.
    setSize(0, 0);
    plotPixel(5, 5);
    setSize(-256, 256);
    plotPixel(-7, 3);
    setSize(256, -1);
    plotPixel(3, INT32_MIN);
    EXPECT_EQ(wordsSet(), 1u);
}

// Fractions are cut towards zero, then the low byte is taken: 300 is 256 + 44 and gives 44, and -1
// gives 255. NaN and values outside -32768 to 32767 give 0, not their own low byte: 65535 would
// otherwise be 255.
TEST_F(PlotTest, PenBytesAreTheLowByteOfTheSixteenBitValue) {
    struct Case {
        double r, g, b;
        Rgb expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {256, 300, -1, {0, 44, 255}},
        {2.9, -0.9, 255.99, {2, 0, 255}},
        {100000, nan, 32767, {0, 0, 255}},
        {-32768, -32769, 65535, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        setRegisters(2, c.r, c.g, c.b);
        // The mode is still plain, so the plot replaces the pixel whatever the previous case left
        // there, and no clearing is needed between cases.
        plotPixel(4, 4);
        EXPECT_EQ(pixel(4, 4), word(c.expected)) << c.r << " " << c.g << " " << c.b;
    }
}

// One row of the mode table: pen, second, t and mode go into the registers, old is the pixel
// before the plot and expected the pixel after it. The mode is a sum of flags, so 544 is the
// checker (32) with its phase bit (512). It is a double like the register itself, which lets rows
// hold NaN or 1e10.
struct ModeCase {
    const char* what;
    double mode;
    Rgb pen, second;
    double t;
    Rgb old;
    int32_t x, y;
    Rgb expected;
};

// 256 x 256 canvas throughout.
const ModeCase kModeCases[] = {
    {"plain pen", 0, {10, 20, 30}, {1, 2, 3}, 99, {7, 7, 7}, 5, 5, {10, 20, 30}},
    {"exactly 4096", 4096, {10, 20, 30}, {1, 2, 3}, 99, {7, 7, 7}, 5, 5, {1, 2, 3}},
    {"8192 is plain", 8192, {10, 20, 30}, {1, 2, 3}, 99, {7, 7, 7}, 5, 5, {10, 20, 30}},
    {"mode word out of range", 1e10, {10, 20, 30}, {1, 2, 3}, 99, {7, 7, 7}, 5, 5, {10, 20, 30}},
    {"mode NaN", std::nan(""), {10, 20, 30}, {1, 2, 3}, 99, {7, 7, 7}, 5, 5, {10, 20, 30}},
    {"mode INT32_MIN has no overflow",
     -2147483648.0,
     {10, 20, 30},
     {1, 2, 3},
     99,
     {7, 7, 7},
     5,
     5,
     {10, 20, 30}},
    {"inversion alone", 4, {10, 20, 30}, {1, 2, 3}, 99, {7, 7, 7}, 5, 5, {10, 20, 30}},

    {"transparency T=0", 1, {200, 100, 0}, {0, 0, 0}, 0, {0, 100, 255}, 5, 5, {200, 100, 0}},
    {"transparency T=255", 1, {200, 100, 0}, {0, 0, 0}, 255, {0, 100, 255}, 5, 5, {0, 100, 254}},
    {"transparency T=128", 1, {255, 0, 100}, {0, 0, 0}, 128, {0, 255, 100}, 5, 5, {127, 127, 100}},
    {"mode -1 is mode 1", -1, {200, 100, 0}, {0, 0, 0}, 255, {0, 100, 255}, 5, 5, {0, 100, 254}},
    {"4097 blends", 4097, {200, 100, 0}, {9, 9, 9}, 255, {0, 100, 255}, 5, 5, {0, 100, 254}},
    {"T is a colour byte", 1, {200, 100, 0}, {0, 0, 0}, -1, {0, 100, 255}, 5, 5, {0, 100, 254}},
    {"inverted white", 5, {255, 0, 128}, {0, 0, 0}, 255, {255, 255, 255}, 5, 5, {0, 0, 0}},
    {"inverted black", 5, {255, 0, 128}, {0, 0, 0}, 255, {0, 0, 0}, 5, 5, {255, 254, 254}},

    {"multiply T=0", 2, {255, 128, 0}, {0, 0, 0}, 0, {255, 200, 77}, 5, 5, {253, 99, 0}},
    {"multiply T=100", 2, {100, 100, 100}, {0, 0, 0}, 100, {200, 50, 0}, 5, 5, {125, 31, 0}},
    {"light clamps both ways",
     3,
     {255, 100, 10},
     {0, 0, 0},
     0,
     {200, 100, 100},
     5,
     5,
     {254, 43, 0}},
    {"light T=50", 3, {128, 128, 128}, {0, 0, 0}, 50, {128, 0, 255}, 5, 5, {127, 0, 254}},

    {"protect: on second", 8, {255, 255, 255}, {0, 0, 0}, 0, {0, 0, 0}, 5, 5, {0, 0, 0}},
    {"protect: elsewhere", 8, {255, 255, 255}, {0, 0, 0}, 0, {1, 0, 0}, 5, 5, {255, 255, 255}},
    // The complemented old pixel is what is compared and what is put back.
    {"protect inverted", 12, {9, 9, 9}, {255, 255, 255}, 0, {0, 0, 0}, 5, 5, {255, 255, 255}},
    {"protect inverted elsewhere",
     12,
     {9, 9, 9},
     {255, 255, 255},
     0,
     {255, 255, 255},
     5,
     5,
     {9, 9, 9}},
    {"only on second: on", 16, {200, 0, 0}, {10, 20, 30}, 0, {10, 20, 30}, 5, 5, {200, 0, 0}},
    {"only on second: off", 16, {200, 0, 0}, {10, 20, 30}, 0, {10, 20, 31}, 5, 5, {10, 20, 31}},
    {"half over second", 24, {200, 100, 0}, {40, 40, 40}, 0, {40, 40, 40}, 5, 5, {120, 70, 20}},
    {"half elsewhere", 24, {200, 100, 0}, {40, 40, 40}, 0, {40, 40, 41}, 5, 5, {200, 100, 0}},
    {"half after blend",
     25,
     {200, 0, 0},
     {100, 100, 100},
     128,
     {100, 100, 100},
     5,
     5,
     {125, 75, 75}},

    {"checker (0,0) kept", 32, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 0, 0, {1, 2, 3}},
    {"checker (1,0) drawn", 32, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 1, 0, {255, 0, 0}},
    {"checker (0,1) drawn", 32, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 0, 1, {255, 0, 0}},
    {"checker (1,1) kept", 32, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 1, 1, {1, 2, 3}},
    {"checker phase 1 (0,0)", 544, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 0, 0, {255, 0, 0}},
    {"checker phase 1 (1,0)", 544, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 1, 0, {1, 2, 3}},
    {"checker phase 1 wraps", 544, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, -257, 0, {1, 2, 3}},
    {"checker inverted", 36, {255, 0, 0}, {0, 0, 0}, 0, {10, 20, 30}, 0, 0, {245, 235, 225}},
    {"third phase 0 (0,0) drawn", 64, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 0, 0, {255, 0, 0}},
    {"third phase 0 (3,6) drawn", 64, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 3, 6, {255, 0, 0}},
    {"third phase 0 (1,0) kept", 64, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 1, 0, {1, 2, 3}},
    {"third phase 0 (3,1) kept", 64, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 3, 1, {1, 2, 3}},
    {"third phase 1 (3,3) kept", 576, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 3, 3, {1, 2, 3}},
    {"third phase 1 (1,0) drawn", 576, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 1, 0, {255, 0, 0}},
    {"rows phase 0 row 0 kept", 128, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 7, 0, {1, 2, 3}},
    {"rows phase 0 row 1 drawn", 128, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 7, 1, {255, 0, 0}},
    {"rows phase 1 row 0 drawn", 640, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 7, 0, {255, 0, 0}},
    {"rows phase 1 row 1 kept", 640, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 7, 1, {1, 2, 3}},
    {"columns phase 0 col 0 kept", 256, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 0, 7, {1, 2, 3}},
    {"columns phase 0 col 1 drawn", 256, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 1, 7, {255, 0, 0}},
    {"columns phase 1 col 0 drawn", 768, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 0, 7, {255, 0, 0}},
    {"patterns combine: row keeps", 160, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 1, 0, {1, 2, 3}},
    {"patterns combine: drawn", 160, {255, 0, 0}, {0, 0, 0}, 0, {1, 2, 3}, 0, 1, {255, 0, 0}},
    {"pattern over blend", 33, {255, 0, 0}, {0, 0, 0}, 128, {1, 2, 3}, 1, 1, {1, 2, 3}},
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from PlotTest.
class ModeTest : public PlotTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, OnePlotOverTheOldPixel) {
    const ModeCase& c = GetParam();
    setRegisters(2, c.pen.r, c.pen.g, c.pen.b);
    setRegisters(8, c.second.r, c.second.g, c.second.b);
    machine.registers[11] = c.t;
    machine.registers[12] = c.mode;
    // Repeats plotPixel's reduction for the fixed 256 x 256 canvas, so x = -257 gives column 1.
    // Rows must not use INT32_MIN, whose std::abs overflows; the coordinate test covers that
    // value.
    const int32_t col = std::abs(c.x) % 256, row = std::abs(c.y) % 256;
    // The old pixel has to be in place before the plot, since the blending, protecting and pattern
    // modes read it or leave it standing.
    pixel(col, row) = word(c.old);
    plotPixel(c.x, c.y);
    // Channels are compared one by one, so a failure names the channel and its value instead of a
    // packed word.
    EXPECT_EQ(unpackColour(pixel(col, row)).red, c.expected.r) << c.what;
    EXPECT_EQ(unpackColour(pixel(col, row)).green, c.expected.g) << c.what;
    EXPECT_EQ(unpackColour(pixel(col, row)).blue, c.expected.b) << c.what;
}

// The row's `what` as a test name: its words run together, each capitalised, and every
// character that is not a letter or a digit left out ("checker (0,0) kept" is Checker00Kept,
// "mode -1 is mode 1" ModeMinus1IsMode1).
std::string modeCaseName(const ::testing::TestParamInfo<ModeCase>& info) {
    std::string name;
    bool wordStart = true;
    for (const char* p = info.param.what; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The character functions are undefined for negative char values, hence the cast to
        // unsigned char.
        if (std::isalnum(c)) {
            name += static_cast<char>(wordStart ? std::toupper(c) : c);
            // A digit also ends the word start, so letters directly after it keep their case.
            wordStart = false;
        } else if (c == '-' && std::isdigit(static_cast<unsigned char>(p[1]))) {
            // Without this, -1 and 1 would give the same text, and GoogleTest needs distinct names
            // within a suite. At the end of the string p[1] is the terminating zero, which is no
            // digit. New rows must likewise differ in more than punctuation.
            name += "Minus";
        } else {
            wordStart = true;
        }
    }
    return name;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ModeCase. Without it a failure would print the row as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.what;
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::ValuesIn(kModeCases), modeCaseName);

// Phase 0 draws where x and y are both multiples of 3: 3 * 3 = 9 points of the 9 x 9 block. Phase
// 1 draws the other 81 - 9 = 72.
TEST_F(PlotTest, EveryThirdPointDrawsOneInNineWithPhaseZeroAndTheRestWithPhaseOne) {
    machine.registers[12] = 64;
    for (int32_t x = 0; x < 9; ++x)
        for (int32_t y = 0; y < 9; ++y) plotPixel(x, y);
    // The count and the loop below belong together: nine words are set and the nine expected
    // points are among them, so no other point was drawn.
    EXPECT_EQ(wordsSet(), 9u);
    for (int32_t x = 0; x < 9; x += 3)
        for (int32_t y = 0; y < 9; y += 3) EXPECT_NE(pixel(x, y), 0u) << x << "," << y;

    // Without clearing, the nine points of phase 0 would remain and the count below would be 81.
    std::fill(Canvas, Canvas + kCanvasWords, 0u);
    machine.registers[12] = 64 + 512;
    for (int32_t x = 0; x < 9; ++x)
        for (int32_t y = 0; y < 9; ++y) plotPixel(x, y);
    EXPECT_EQ(wordsSet(), 72u);
    EXPECT_EQ(pixel(3, 6), 0u);
}

// Mode 1024 runs across the columns, 2048 down the rows, and 3072 uses both. Halfway across, at
// column 128 of 256, the pen has weight 128 and the second colour 127, each over 256: red is 255 *
// 128 / 256 = 127 and green 255 * 127 / 256 = 126.
TEST_F(PlotTest, GradientsRunFromThePenAtTheNearEdgeToTheSecondColour) {
    struct Case {
        double mode;
        int32_t w, h, x, y;
        Rgb expected;
    };
    // Pen (255, 0, 100), second (0, 255, 100). At the near edge the weight is 256, which
    // wraps to 0 and gives the second colour.
    const Case cases[] = {
        {1024, 256, 256, 0, 9, {0, 254, 99}},
        {1024, 256, 256, 1, 9, {254, 0, 99}},
        {1024, 256, 256, 255, 9, {0, 253, 99}},
        {1024, 256, 256, 128, 9, {127, 126, 99}},
        {1024, 640, 200, 320, 9, {127, 126, 99}},
        {2048, 640, 200, 9, 0, {0, 254, 99}},
        {2048, 640, 200, 9, 1, {253, 0, 99}}, // t = trunc(254.72)
        {2048, 640, 200, 320, 100, {127, 126, 99}},
        {3072, 256, 256, 0, 0, {0, 254, 99}},
        {3072, 256, 256, 10, 20, {240, 13, 99}},
        {3072, 640, 200, 100, 30, {215, 38, 99}}, // t = trunc(216.38)
        // The gradient colour is the pen of the blend that follows, over black.
        {1025, 256, 256, 0, 9, {0, 127, 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.mode << " " << c.w << "x" << c.h << " at " << c.x << "," << c.y);
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        setSize(c.w, c.h);
        setRegisters(2, 255, 0, 100);
        setRegisters(8, 0, 255, 100);
        // T matters only to the 1025 row, which blends as well: the gradient gives (0, 254, 99) at
        // column 0, and half of that over black is (0, 127, 49). It needs the canvas cleared
        // above.
        machine.registers[11] = 128;
        machine.registers[12] = c.mode;
        plotPixel(c.x, c.y);
        EXPECT_EQ(pixel(c.x, c.y), word(c.expected));
    }
}

// The second plot must see the new registers without a reset in between. Red blends pen 0 over 255
// with T = 255, giving (0 * 1 + 255 * 255) / 256 = 254, while green and blue blend 255 with 255
// and stay 255.
TEST_F(PlotTest, RegistersAreReadAfreshOnEveryPlot) {
    plotPixel(1, 1);
    machine.registers[2] = 0;
    machine.registers[12] = 1;
    machine.registers[11] = 255;
    plotPixel(1, 1);
    EXPECT_EQ(pixel(1, 1), word({254, 255, 255}));
}

} // namespace
