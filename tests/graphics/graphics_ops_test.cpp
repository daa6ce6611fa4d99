// The drawing, window, canvas-text, colour, random and frame-delay instructions run from code
// rows: each case sets registers or the stack, runs a few characters through the cycle and
// checks the canvas, the registers and the stack they leave.
#include "ops_fixture.h"

#include "graphics/canvas_text.h"
#include "graphics/random.h"
#include "media/window.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const uint32_t kWhite = packColour(255, 255, 255);

void setRegisters(double r0, double r1, double r6 = 0, double r7 = 0) {
    machine.registers[0] = r0;
    machine.registers[1] = r1;
    machine.registers[6] = r6;
    machine.registers[7] = r7;
}

// Every lit pixel lies in the box x0..x1, y0..y1, and there are `count` of them.
struct Coverage {
    size_t count;
    int32_t x0, x1, y0, y1;
};

void expectCoverage(const std::vector<CanvasPoint>& lit, const Coverage& want, const char* what) {
    EXPECT_EQ(lit.size(), want.count) << what;
    for (const CanvasPoint& p : lit) {
        if (p.x < want.x0 || p.x > want.x1 || p.y < want.y0 || p.y > want.y1) {
            ADD_FAILURE() << what << ": pixel outside the expected box at " << p.x << "," << p.y;
            return;
        }
    }
}

using UnitsTest = OpsTest;

// With the graphics installed every plain character has a row, so none silently does nothing,
// and so do the extended graphics instructions; every row of the graphics units carries the
// name, stack effect and meaning that the manual and the tracer print.
TEST_F(UnitsTest, EveryGraphicsInstructionHasADescribedRow) {
    for (int ch = '!'; ch <= '~'; ++ch)
        EXPECT_NE(findPlainRow(static_cast<uint8_t>(ch)), nullptr) << static_cast<char>(ch);
    for (char ch : std::string("HIPUjr")) EXPECT_NE(findExtendedRow(ch), nullptr) << "X" << ch;
    // The graphics units are those installed after the core's.
    clearInstructionTables();
    installCoreInstructions();
    const size_t coreUnits = installedUnitCount();
    installGraphicsInstructions();
    installShellHost();
    for (size_t u = coreUnits; u < installedUnitCount(); ++u) {
        const InstructionUnit& unit = installedUnit(u);
        for (const bool extended : {false, true}) {
            const InstructionRow* rows = extended ? unit.extended : unit.plain;
            const size_t count = extended ? unit.extendedCount : unit.plainCount;
            for (size_t i = 0; i < count; ++i) {
                const std::string effect = rows[i].stackEffect;
                const std::string what = std::string(unit.name) + (extended ? " X" : " ") +
                                         static_cast<char>(rows[i].character) + " " + effect;
                EXPECT_EQ(effect.rfind("( ", 0), 0u) << what;
                EXPECT_NE(effect.find("--"), std::string::npos) << what;
                EXPECT_EQ(effect.back(), ')') << what;
                EXPECT_GT(std::string(rows[i].meaning).size(), 10u) << what;
                EXPECT_GT(std::string(rows[i].name).size(), 1u) << what;
            }
        }
    }
}

using DrawTest = OpsTest;

TEST_F(DrawTest, PlotReducesWithTheUnsignedRemainder) {
    struct Case {
        int32_t w, h;
        double r0, r1;
        CanvasPoint at;
    };
    const Case cases[] = {
        {256, 256, -1, 0, {255, 0}},
        {640, 480, -1, -1, {255, 255}}, // 4294967295 mod 640 and mod 480, not 639 and 479
        {256, 256, 4294967301.0, 2.9, {5, 2}},
        {256, 256, 1e20, kNaN, {0, 0}},
        {640, 480, 1000, 500, {360, 20}},
    };
    for (const Case& c : cases) {
        setupScreen(c.w, c.h, kWindowCaption);
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        setRegisters(c.r0, c.r1);
        run("P");
        EXPECT_EQ(litPixels(), std::vector<CanvasPoint>{c.at}) << c.r0 << "," << c.r1;
        EXPECT_EQ(pixel(c.at.x, c.at.y), kWhite);
    }
}

TEST_F(DrawTest, PixelReadTakesTheAbsoluteValueFirst) {
    struct Case {
        int32_t w, h;
        double r0, r1;
        CanvasPoint at;
    };
    const Case cases[] = {
        {256, 256, -1, -1, {1, 1}},
        {640, 480, -1, 0, {1, 0}},
        {640, 480, -3e9, -2147483648.0, {128, 128}}, // |INT32_MIN| = 2^31 without overflow
        {640, 480, 12345.9, -7, {185, 7}},
        {256, 256, kNaN, 300, {0, 44}},
    };
    for (const Case& c : cases) {
        setupScreen(c.w, c.h, kWindowCaption);
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        Canvas[static_cast<size_t>(c.at.x) * c.h + c.at.y] = packColour(10, 20, 30);
        setRegisters(c.r0, c.r1);
        run("XP");
        EXPECT_EQ(top(3), (std::vector<double>{30, 20, 10})) << c.r0 << "," << c.r1;
    }
}

TEST_F(DrawTest, PlotAndPixelReadPartWaysForNegativePositions) {
    setupScreen(640, 480, kWindowCaption);
    setRegisters(-1, 0);
    run("PXP");
    EXPECT_EQ(litPixels(), (std::vector<CanvasPoint>{{255, 0}}));
    EXPECT_EQ(top(3), (std::vector<double>{0, 0, 0})); // XP looked at column 1
}

// Lines are clipped where they leave the canvas; a box's corners move along its diagonal.
TEST_F(DrawTest, LinesAndBoxesAreClippedToTheCanvas) {
    struct Case {
        const char* code;
        double r0, r1, r6, r7;
        Coverage want;
    };
    const Case cases[] = {
        {"L", -100, 10, 300, 10, {256, 0, 255, 10, 10}},
        {"L", 10, 300, 10, 100, {156, 10, 10, 100, 255}},
        {"L", -10, -10, -1, 300, {0, 0, 0, 0, 0}},
        {"L", 5, 5, 5, 5, {1, 5, 5, 5, 5}},
        {"L", 0, 0, 4, 1, {5, 0, 4, 0, 1}},
        // The clip's products and quotients need 64 bits here: NaN gives INT32_MIN.
        {"L", 0, kNaN, 1, 2147483647, {256, 0, 0, 0, 255}},
        {"L", 1e300, -1e300, 3e9, 4e9, {0, 0, 0, 0, 0}},
        {"B", -10, -10, 100, 50, {92 * 50, 8, 99, 0, 49}}, // (-10, -10) moves to (8, 0)
        {"B", 0, 0, 306, 306, {255 * 255, 0, 254, 0, 254}},
        {"B", 10, 10, 10, 50, {0, 0, 0, 0, 0}},
        {"B", 20, 20, 10, 10, {0, 0, 0, 0, 0}}, // corners are not sorted
        {"B", 2.9, 3.9, 5.9, 6.9, {9, 2, 4, 3, 5}},
        {"B", -3e9, 0, 100, 100, {100, 0, 99, 99, 99}}, // INT32_MIN clipped to (0, 99)
    };
    for (const Case& c : cases) {
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        setRegisters(c.r0, c.r1, c.r6, c.r7);
        run(c.code);
        expectCoverage(litPixels(), c.want, c.code);
    }
}

TEST_F(DrawTest, CircleAndDiscRadiusRules) {
    struct Case {
        const char* code;
        double r0, r1, r5;
        Coverage want;
    };
    const Case cases[] = {
        {"C", 10, 10, -1, {0, 0, 0, 0, 0}},
        {"C", 10, 10, 4294967295.0, {0, 0, 0, 0, 0}}, // its 32 bits read as -1
        {"C", 10, 10, 2147483648.0, {0, 0, 0, 0, 0}}, // read as INT32_MIN
        {"C", 3, 50, 5, {0, 0, 0, 0, 0}},             // does not fit
        {"C", 20, 20, 5.7, {28, 15, 25, 15, 25}},
        {"F", 3, 50, 5, {66, 0, 7, 46, 54}}, // cut at the left edge
        {"F", 10, 10, 1, {2, 9, 10, 10, 10}},
        {"F", -1, 10, 1, {1, 254, 254, 10, 10}}, // centre column 255; the span ends before it
        {"F", 10, 10, 0, {0, 0, 0, 0, 0}},
        {"F", 10, 10, -5, {0, 0, 0, 0, 0}},
        {"F", 10, 10, 2147483648.0, {0, 0, 0, 0, 0}},
        // The largest radius covers every row; a span never reaches the last column.
        {"F", 128, 128, 2147483647, {255 * 256, 0, 254, 0, 255}},
    };
    for (const Case& c : cases) {
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        setRegisters(c.r0, c.r1);
        machine.registers[5] = c.r5;
        run(c.code);
        expectCoverage(litPixels(), c.want, c.code);
    }
    // Radius 0 plots the centre four times: with a half-transparent pen the blend shows it.
    std::fill(Canvas, Canvas + kCanvasWords, 0u);
    setRegisters(10, 10);
    machine.registers[5] = 0;
    machine.registers[11] = 128;
    machine.registers[12] = 1;
    run("C");
    EXPECT_EQ(litPixels(), (std::vector<CanvasPoint>{{10, 10}}));
    EXPECT_EQ(pixel(10, 10), packColour(239, 239, 239)); // 127, 191, 223, then 239
}

TEST_F(DrawTest, ClearBlacksTheCanvasWhateverTheMode) {
    std::fill(Canvas, Canvas + kCanvasWords, packColour(1, 2, 3));
    machine.registers[12] = 8; // protecting the second colour does not protect from c
    run("c");
    EXPECT_TRUE(litPixels().empty());
}

using WindowTest = OpsTest;

TEST_F(WindowTest, HeightAndWidthPushTheLastRowAndColumn) {
    run("hy");
    EXPECT_EQ(top(2), (std::vector<double>{255, 255}));
    setupScreen(640, 480, kWindowCaption);
    run("hy");
    EXPECT_EQ(top(2), (std::vector<double>{639, 479}));
}

TEST_F(WindowTest, ScreenSizeIsClamped) {
    struct Case {
        double r0, r1;
        int32_t w, h;
    };
    const Case cases[] = {
        {10, 5000, 64, 1200}, {-5, 0, 1600, 64}, // negative is a very large unsigned number
        {kNaN, 1e30, 64, 64}, {640.7, 480.2, 640, 480}, {4294967396.0, 100, 100, 100},
    };
    for (const Case& c : cases) {
        setRegisters(c.r0, c.r1);
        run("l");
        EXPECT_EQ(screenWidth, c.w) << c.r0 << "," << c.r1;
        EXPECT_EQ(screenHeight, c.h) << c.r0 << "," << c.r1;
    }
}

TEST_F(WindowTest, ResizeReadsTheCanvasWithTheNewColumnLength) {
    // Word 1000 is column 3, row 232 at 256 x 256, and column 2, row 40 once H is 480.
    Canvas[1000] = packColour(7, 8, 9);
    setRegisters(640, 480);
    run("l");
    setRegisters(2, 40);
    run("XP");
    EXPECT_EQ(top(3), (std::vector<double>{9, 8, 7}));
    EXPECT_EQ(Canvas[1000], packColour(7, 8, 9)); // nothing was cleared or moved
}

TEST_F(WindowTest, RedrawShowsTheCanvasAndTheOverlayInDebugModes) {
    for (size_t i = 0; i < 256 * 256; i++) Canvas[i] = packColour(0, 0, (i * 7) & 0xFF);
    run("R");
    std::vector<uint32_t> shown;
    captureScreen(shown);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), Canvas));

    machine.debugMode = 1;
    run("R");
    captureScreen(shown);
    const uint32_t yellow = packColour(255, 255, 0);
    // The overlay's first label sits in the top text row; below the overlay the canvas shows.
    bool labelShown = false;
    for (int32_t x = 0; x < 24; x++)
        for (int32_t y = 0; y < 8; y++) labelShown |= shown[x * 256 + y] == yellow;
    EXPECT_TRUE(labelShown);
    EXPECT_EQ(shown[255 * 256 + 255], Canvas[255 * 256 + 255]);
}

TEST_F(WindowTest, DebugModeStepsRoundAndClears) {
    const int32_t after[] = {1, 2, 3, 0, 1};
    for (int32_t want : after) {
        run("U");
        EXPECT_EQ(machine.debugMode, want);
    }
    run("UUXU");
    EXPECT_EQ(machine.debugMode, 0);
}

using TextOpsTest = OpsTest;

// The canvas that drawing one glyph at (x, y) gives on a black canvas.
std::vector<uint32_t> glyphPicture(uint32_t code, int32_t x, int32_t y) {
    std::fill(Canvas, Canvas + kCanvasWords, 0u);
    drawGlyph(code, x, y);
    std::vector<uint32_t> picture(Canvas, Canvas + 256 * 256);
    std::fill(Canvas, Canvas + kCanvasWords, 0u);
    return picture;
}

TEST_F(TextOpsTest, CharacterDrawsAtTheCursorAndAdvancesIt) {
    const std::vector<uint32_t> want = glyphPicture('A', 250, 0);
    setRegisters(250, 0);
    run("65r");
    EXPECT_TRUE(std::equal(want.begin(), want.end(), Canvas));
    EXPECT_EQ(machine.registers[0], 2);
    EXPECT_EQ(machine.registers[1], 8);
}

TEST_F(TextOpsTest, StackStringStopsAtTheFirstNonCharacter) {
    struct Case {
        std::vector<double> stack; // bottom to top
        std::string drawn;         // glyph codes drawn from x = 0, one cell each
        double left;               // the value left on top
        double cursorX;
    };
    const Case cases[] = {
        {{0, 105, 72}, "Hi", 0, 16},
        {{300}, "", 300, 0},
        {{256, 65}, "A", 256, 8},
        {{-1, 0.5, 66}, std::string("B\0", 2), -1, 16}, // 0.5 is a character: glyph 0
        {{kNaN, 255.9, 67}, "C\xFF", kNaN, 16},
    };
    for (const Case& c : cases) {
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        for (size_t i = 0; i < c.drawn.size(); i++)
            drawGlyph(static_cast<unsigned char>(c.drawn[i]), static_cast<int32_t>(8 * i), 0);
        const std::vector<uint32_t> want(Canvas, Canvas + 256 * 256);
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
        resetMachine();
        push(42);
        for (double v : c.stack) push(v);
        const uint32_t sp = machine.sp;
        run("Xr");
        EXPECT_TRUE(std::equal(want.begin(), want.end(), Canvas)) << c.drawn;
        EXPECT_EQ(machine.sp, (sp - c.drawn.size()) & kRingMask) << c.drawn;
        if (std::isnan(c.left))
            EXPECT_TRUE(std::isnan(stackAt(0)));
        else
            EXPECT_EQ(stackAt(0), c.left);
        EXPECT_EQ(machine.registers[0], c.cursorX);
    }
}

TEST_F(TextOpsTest, StackStringStopsAfterOnePassRoundAFullRing) {
    std::fill(machine.stack, machine.stack + kRingSize, 32.0); // blanks: no ink, fast
    const uint32_t sp = machine.sp;
    setRegisters(0, 0);
    run("Xr");
    EXPECT_EQ(machine.sp, sp); // exactly 2^20 values popped
    // 1024 cells a screen, so 1024 screens bring the cursor back to the corner.
    EXPECT_EQ(machine.registers[0], 0);
    EXPECT_EQ(machine.registers[1], 0);
}

TEST_F(TextOpsTest, NumbersPushTheirCountAndLeaveTheCursor) {
    struct Case {
        double value;
        const char* code;
        double count;
    };
    const Case cases[] = {
        {42, "i", 2}, {-2147483649.0, "i", 11}, {1234567890123.0, "i", 11},
        {1, "f", 8},  {-0.0000004, "f", 9},     {std::numeric_limits<double>::max(), "f", 316},
    };
    for (const Case& c : cases) {
        resetMachine();
        setRegisters(200, 16);
        push(7);
        push(c.value);
        run(c.code);
        EXPECT_EQ(top(2), (std::vector<double>{c.count, 7})) << c.value;
        EXPECT_EQ(machine.registers[0], 200);
        EXPECT_EQ(machine.registers[1], 16);
    }
}

using ColourOpsTest = OpsTest;

TEST_F(ColourOpsTest, ConversionsClampTheirOperandsAndOrderTheirResults) {
    struct Case {
        const char* code;
        double pushed[3]; // in push order, so the last is on top
        double want[3];   // top first
    };
    const Case cases[] = {
        // H pops h, s, v and leaves red on top.
        {"H", {255, 255, 0}, {254, 0, 0}},
        {"H", {200, 0, 77}, {199, 199, 199}},
        {"H", {255, 255, 128}, {0, 254, 254}},
        {"H", {300, 1000, -7}, {254, 0, 0}},
        {"H", {kNaN, 255, 0}, {0, 0, 0}},
        // XH pops r, g, b and leaves value on top.
        {"XH", {0, 0, 255}, {254, 255, 0}},
        {"XH", {255, 0, 255}, {254, 255, 212}},
        {"XH", {1, 0, 255}, {254, 255, 254}},
        {"XH", {-3, 1e300, 300}, {254, 255, 0}},
    };
    for (const Case& c : cases) {
        resetMachine();
        push(42);
        for (double v : c.pushed) push(v);
        run(c.code);
        EXPECT_EQ(top(4), (std::vector<double>{c.want[0], c.want[1], c.want[2], 42}))
            << c.code << " " << c.pushed[0] << "," << c.pushed[1] << "," << c.pushed[2];
    }
}

using RandomOpsTest = OpsTest;

TEST_F(RandomOpsTest, SequenceFromTheUnseededStartIsFixed) {
    // The generator is the interpreter's own, so these are the numbers on every platform.
    randomState = {kRandomStart};
    const uint32_t want[] = {2618, 20029, 27852, 25865, 25738, 4872, 23344, 3643};
    for (uint32_t w : want) EXPECT_EQ(nextRandom(), w);
    randomState = {kRandomStart};
    run("Kk");
    EXPECT_EQ(top(2), (std::vector<double>{20029 % 2, (2618 % 16384) / 16384.0}));
}

TEST_F(RandomOpsTest, RunsRepeatTheSequence) {
    const RandomState start = randomState;
    run("KKKKkkkk");
    const std::vector<double> first = top(8);
    randomState = start;
    run("KKKKkkkk");
    EXPECT_EQ(top(8), first);
}

TEST_F(RandomOpsTest, FractionsStayBelowOneAndBitsAreFair) {
    int32_t ones = 0;
    double sum = 0;
    for (int i = 0; i < 16384; i++) {
        run("Kk");
        const double bit = stackAt(0), fraction = stackAt(1);
        EXPECT_TRUE(bit == 0 || bit == 1);
        ASSERT_GE(fraction, 0.0);
        ASSERT_LT(fraction, 1.0);
        ASSERT_EQ(fraction * 16384, std::floor(fraction * 16384));
        ones += bit == 1;
        sum += fraction;
    }
    EXPECT_NEAR(ones / 16384.0, 0.5, 0.03);
    EXPECT_NEAR(sum / 16384.0, 0.5, 0.03);
}

using FrameDelayTest = OpsTest;

TEST_F(FrameDelayTest, DelayIsAWholeNumberAndNeverNegative) {
    struct Case {
        double d, want;
    };
    const Case cases[] = {
        {-7, 0}, {12.9, 12}, {0.5, 0}, {kNaN, 0}, {1e10, 0}, {2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        push(c.d);
        run("Xj");
        EXPECT_EQ(machine.frameDelay, c.want) << c.d;
    }
}

} // namespace
