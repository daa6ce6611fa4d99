// The single instructions whose work grows with their operands: huge radii and corners, the
// longest number texts, a stack string round the whole ring, counts of a million and of
// 2^31 - 1, and the largest window. Each must finish at once with exactly its defined result,
// in the run loop too, where the longest of them looks at the host as it goes; the test's
// timeout is only a guard against a hang.
//
// The counted stack instructions are checked against references worked out here: the plain
// loop for counts of a few rings, and for any count a closed form of what that loop leaves,
// itself checked against the loop where both can run.
#include "graphics/canvas.h"
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "media/window.h"
#include "run_fixture.h"
#include "shell/loader.h"
#include "shell/run_loop.h"
#include "suite_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t R = kRingSize;
constexpr double kMaxInt = 2147483647.0;
constexpr double kMinInt = -2147483648.0;

class CostlyInstructionTest : public RunFixture {
  protected:
    // One row of cells, the pointer on its first cell moving right.
    static void placeRow(const std::string& cells) {
        for (uint32_t x = 0; x < cells.size(); x++)
            writeGridCell(gridIndex(x, 0), static_cast<uint8_t>(cells[x]));
        machine.iw = static_cast<uint32_t>(cells.size());
        machine.ih = 1;
        machine.ix = machine.iy = 0;
        machine.id = 1;
    }

    // The row placed, then each of its cells run once.
    static void run(const std::string& cells) {
        placeRow(cells);
        for (size_t i = 0; i < cells.size(); i++) runStep();
    }

    static uint32_t pixel(uint32_t x, uint32_t y) {
        return Canvas[static_cast<size_t>(x) * static_cast<uint32_t>(screenHeight) + y];
    }

    // Every slot a different value, so that any misplaced one shows.
    static void fillRing() {
        for (uint32_t i = 0; i < R; i++) machine.stack[i] = i + 0.5;
        machine.sp = 12345;
    }

    static std::vector<double> ring() { return {machine.stack, machine.stack + R}; }
};

// ---- shapes ----

TEST_F(CostlyInstructionTest, HugeDiscFillsAllButTheLastColumn) {
    // Every canvas row is met first by a span as wide as the canvas, clipped to it, and a
    // span leaves out its right end.
    struct Case {
        int32_t w, h;
        double x, y;
    } cases[] = {{256, 256, 100, 100}, {256, 256, 0, 0}, {1600, 1200, 1599, 1199}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
        resetInterpreter();
        setupScreen(c.w, c.h, kWindowCaption);
        machine.registers[0] = c.x;
        machine.registers[1] = c.y;
        machine.registers[5] = kMaxInt;
        run("F");
        uint32_t wrong = 0;
        for (int32_t x = 0; x < c.w; x++)
            for (int32_t y = 0; y < c.h; y++)
                wrong += pixel(x, y) != (x < c.w - 1 ? 0xFFFFFFu : 0u);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(CostlyInstructionTest, HugeOrNegativeRadiiDrawNothing) {
    const struct {
        const char* cells;
        double radius;
    } cases[] = {{"C", kMaxInt}, {"C", 4294967295.0}, {"C", kMinInt},
                 {"F", kMinInt}, {"F", -1.0},         {"F", 4294967295.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cells << " radius " << c.radius);
        resetInterpreter();
        machine.registers[0] = machine.registers[1] = 128;
        machine.registers[5] = c.radius;
        run(c.cells);
        EXPECT_EQ(std::count(Canvas, Canvas + 256 * 256, 0u), 256 * 256);
    }
}

TEST_F(CostlyInstructionTest, BoxAcrossTheWholeIntegerRangeIsClippedAlongItsDiagonal) {
    for (double far : {kMaxInt, 1e300, double(INFINITY)}) {
        SCOPED_TRACE(far);
        resetInterpreter();
        machine.registers[0] = machine.registers[1] = kMinInt;
        // Values beyond the range convert to -2147483648, so the diagonal degenerates.
        machine.registers[6] = machine.registers[7] = far;
        run("B");
        const uint32_t edge = far == kMaxInt ? 255 : 0;
        uint32_t wrong = 0;
        for (uint32_t x = 0; x < 256; x++)
            for (uint32_t y = 0; y < 256; y++)
                wrong += pixel(x, y) != (x < edge && y < edge ? 0xFFFFFFu : 0u);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST_F(CostlyInstructionTest, LineAcrossTheWholeIntegerRangeIsClippedToTheCanvas) {
    machine.registers[0] = kMinInt;
    machine.registers[1] = machine.registers[7] = 10;
    machine.registers[6] = kMaxInt;
    run("L");
    uint32_t wrong = 0;
    for (uint32_t x = 0; x < 256; x++)
        for (uint32_t y = 0; y < 256; y++) wrong += pixel(x, y) != (y == 10 ? 0xFFFFFFu : 0u);
    EXPECT_EQ(wrong, 0u);
}

// ---- text ----

TEST_F(CostlyInstructionTest, LongestNumberTextsAreDrawnWhole) {
    const struct {
        char cells[2];
        double value;
    } cases[] = {{"f", 1.7976931348623157e308},
                 {"f", -1.7976931348623157e308},
                 {"f", -4.9e-324},
                 {"i", -2147483649.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        char text[400];
        if (c.cells[0] == 'f')
            std::snprintf(text, sizeof text, "%.6f", c.value);
        else
            std::snprintf(text, sizeof text, "%i", toInt32(c.value));
        resetInterpreter();
        push(c.value);
        run(c.cells);
        EXPECT_EQ(pop(), static_cast<double>(std::strlen(text)));
        EXPECT_EQ(machine.registers[0], 0.0); // the position registers stay
    }
}

bool closeAtTheFirstHostPoll(EmptyQueue who) {
    return who == EmptyQueue::hostPoll && queueQuit();
}

TEST_F(CostlyInstructionTest, StackStringRoundTheWholeRingStopsAfterOneLap) {
    // Stepped alone, and in the run loop, where the text looks at the host as it goes and
    // the loop's poll right after it brings the close.
    for (const bool inRunLoop : {false, true}) {
        SCOPED_TRACE(inRunLoop ? "in the run loop" : "stepped");
        SetUp();
        for (uint32_t i = 0; i < R; i++) machine.stack[i] = 65.0;
        machine.sp = 777;
        if (inRunLoop) {
            setEmptyQueueHook(closeAtTheFirstHostPoll);
            placeRow("Xr");
            EXPECT_EQ(runLoop(), 0);
            EXPECT_EQ(machine.ticks, 3u); // X, r, and the X due at the poll
        } else {
            run("Xr");
        }
        // 2^20 characters are 32768 lines of 32, an exact number of screens: the cursor is
        // home.
        EXPECT_EQ(machine.sp, 777u);
        EXPECT_EQ(machine.registers[0], 0.0);
        EXPECT_EQ(machine.registers[1], 0.0);
        const std::vector<uint32_t> drawn(Canvas, Canvas + 256 * 256);

        // Each of the 1024 cells got the letter, which one pass of `r` per cell also gives.
        std::fill(Canvas, Canvas + 256 * 256, 0u);
        run(std::string(1024, 'r'));
        EXPECT_TRUE(drawn == std::vector<uint32_t>(Canvas, Canvas + 256 * 256));
        EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0u), 256 * 256);
    }
}

// ---- counted stack instructions ----

// What the plain loop "slot w0 + t = slot w0 + t + d, for t = 0 .. count - 1" leaves in the
// ring, without running it. Slot w0 + t + d was last written by step t - p, where p is the
// distance to the previous step on the same slot: -d modulo the ring, a whole ring for 0.
// So the values written repeat with period p, starting from the ring's own values, and each
// slot ends with the value of the last step that wrote it.
std::vector<double> chainResult(const std::vector<double>& start, uint32_t w0, int64_t d,
                                uint64_t count) {
    const uint64_t back = static_cast<uint64_t>(((-d) % R + R) % R);
    const uint64_t p = back == 0 ? R : back;
    std::vector<double> out = start;
    for (uint64_t k = 0; k < R && k < count; k++) {
        const uint64_t last = k + (count - 1 - k) / R * R; // the last step on slot w0 + k
        const uint64_t first = last % p;                   // the step whose value it repeats
        const uint64_t from = (w0 + first + static_cast<uint64_t>(d + int64_t{R} * 4)) % R;
        out[(w0 + k) % R] = start[from];
    }
    return out;
}

std::vector<double> chainLoop(std::vector<double> s, uint32_t w0, int64_t d, uint64_t count) {
    for (uint64_t t = 0; t < count; t++)
        s[(w0 + t) % R] = s[(w0 + t + static_cast<uint64_t>(d + int64_t{R} * 4)) % R];
    return s;
}

// The closed form, checked against the loop itself where that runs quickly.
std::vector<double> chainExpected(const std::vector<double>& start, uint32_t w0, int64_t d,
                                  uint64_t count) {
    std::vector<double> want = chainResult(start, w0, d, count);
    if (count <= 4u * R) {
        EXPECT_TRUE(want == chainLoop(start, w0, d, count))
            << "the closed form disagrees with the loop";
    }
    return want;
}

// Y: the n values on top copied, in order, onto the stack: each push reads the slot n places
// below the one it writes.
TEST_F(CostlyInstructionTest, CopyWithCountsBeyondTheRingGivesThePlainLoopsResult) {
    const double counts[] = {1000000, R - 1, R, R + 1, 3.0 * R + 12345, 2047.0 * R, kMaxInt};
    for (double n : counts) {
        SCOPED_TRACE(n);
        fillRing();
        push(n);
        const std::vector<double> before = ring();
        const uint32_t sp0 = (machine.sp - 1) & kRingMask; // after the pop
        const uint64_t count = static_cast<uint64_t>(n);
        const std::vector<double> want = chainExpected(before, sp0 + 1, -int64_t(count % R), count);
        run("Y");
        EXPECT_EQ(machine.sp, (sp0 + count) & kRingMask);
        EXPECT_TRUE(ring() == want);
    }
}

// Z: from n places below the top up to the top each slot takes the value above it, then the
// value first read n places down goes on top.
TEST_F(CostlyInstructionTest, RotateWithCountsBeyondTheRingGivesThePlainLoopsResult) {
    const double counts[] = {1000000, R - 1, R, R + 1, 3.0 * R + 7, 2047.0 * R, kMaxInt};
    for (double n : counts) {
        SCOPED_TRACE(n);
        fillRing();
        push(n);
        const std::vector<double> before = ring();
        const uint32_t sp = (machine.sp - 1) & kRingMask;
        const uint64_t count = static_cast<uint64_t>(n);
        const uint32_t w0 = static_cast<uint32_t>((sp - count) & kRingMask);
        std::vector<double> want = chainExpected(before, w0, 1, count);
        want[sp] = before[w0];
        run("Z");
        EXPECT_EQ(machine.sp, sp);
        EXPECT_TRUE(ring() == want);
    }
}

TEST_F(CostlyInstructionTest, ReverseWithHugeCountsReversesTheCountModuloTheRing) {
    const struct {
        double n;
        uint32_t reversed;
    } cases[] = {{1000000, 1000000}, {-1000000, 1000000}, {kMaxInt, R - 1}, {kMinInt, 0}, {R, 0},
                 {1e300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        fillRing();
        push(c.n);
        const uint32_t sp = (machine.sp - 1) & kRingMask;
        std::vector<double> want = ring();
        for (uint32_t i = 0, j = c.reversed - 1; c.reversed > 1 && i < j; i++, j--)
            std::swap(want[(sp - i) & kRingMask], want[(sp - j) & kRingMask]);
        run("Xs");
        EXPECT_EQ(machine.sp, sp);
        EXPECT_TRUE(ring() == want);
    }
}

TEST_F(CostlyInstructionTest, StringRoundTheWholeRingIsReversedWhole) {
    for (uint32_t i = 0; i < R; i++) machine.stack[i] = 1 + i % 255;
    machine.sp = 4321;
    std::vector<double> want = ring();
    for (uint32_t i = 0, j = R - 1; i < j; i++, j--)
        std::swap(want[(4321 - i) & kRingMask], want[(4321 - j) & kRingMask]);
    run("XS");
    EXPECT_EQ(machine.sp, 4321u);
    EXPECT_TRUE(ring() == want);
}

TEST_F(CostlyInstructionTest, DuplicatingAStringRoundTheWholeRingFinishes) {
    for (uint32_t i = 0; i < R; i++) machine.stack[i] = 1 + i % 255;
    run("Xw");
    // What a copy of more than 256 characters holds is not settled; it must end, and the
    // instructions after it must still run.
    run("7");
    EXPECT_EQ(stackAt(0), 7.0);
}

// ---- the window ----

TEST_F(CostlyInstructionTest, WindowSizesAreClampedFromAnyRegisterValue) {
    const struct {
        double w, h;
        int32_t wantW, wantH;
    } cases[] = {{1e12, -5, 1600, 1200},
                 {NAN, INFINITY, 64, 64},
                 {4294967296.0 + 100, 1e19, 100, 64},
                 {kMaxInt, kMinInt, 1600, 1200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        resetInterpreter();
        machine.registers[0] = c.w;
        machine.registers[1] = c.h;
        run("lyh");
        EXPECT_EQ(screenWidth, c.wantW);
        EXPECT_EQ(screenHeight, c.wantH);
        EXPECT_EQ(pop(), c.wantH - 1.0);
        EXPECT_EQ(pop(), c.wantW - 1.0);
    }
}

// A resize to the size the window already has, a redraw and a clear, all of the largest
// window: the resizes keep every canvas word, the redraw shows them all, the clear blacks
// them all.
TEST_F(CostlyInstructionTest, LargestWindowIsResizedRedrawnAndClearedWhole) {
    setupScreen(1600, 1200, kWindowCaption);
    for (uint32_t i = 0; i < kCanvasWords; i++) Canvas[i] = (i * 2654435761u) >> 8;
    const std::vector<uint32_t> picture(Canvas, Canvas + kCanvasWords);
    machine.registers[0] = 1600;
    machine.registers[1] = 1200;
    run("lRl");
    EXPECT_TRUE(std::vector<uint32_t>(Canvas, Canvas + kCanvasWords) == picture);
    run("R");
    std::vector<uint32_t> shown;
    captureScreen(shown);
    EXPECT_TRUE(shown == picture);
    run("c");
    EXPECT_EQ(std::count(Canvas, Canvas + kCanvasWords, 0u), static_cast<long>(kCanvasWords));
}

} // namespace
