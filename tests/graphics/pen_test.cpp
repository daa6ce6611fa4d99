// The fast paths of drawing give exactly the pixels of the slow ones: a Pen's points and runs
// against plotPixel in every mode, the plain shapes (filled as whole runs, discs column by
// column) against the same shapes drawn pixel by pixel through a mode that ends in the same
// colour, and the redraw's block transpose against a plain walk of the canvas.
#include "graphics/canvas.h"
#include "graphics/primitives.h"
#include "interp/machine.h"
#include "media/screen.h"
#include "media/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The second colour of every case; the background holds it and its complement here and
// there, so the colour-2 tests find both outcomes, with and without the inversion.
constexpr uint32_t kSecond = 0x285078; // (40, 80, 120)
constexpr uint32_t kComplement = 0xD7AF87;

// The background's words have even channels (the low bit of each byte clear) apart from the
// two colours above, so the odd colour kAbsent never occurs in it.
constexpr uint32_t kAbsent = 0x010101;

const std::vector<uint32_t>& background() {
    static const std::vector<uint32_t> words = [] {
        std::vector<uint32_t> out(kCanvasWords);
        for (uint32_t i = 0; i < kCanvasWords; ++i) {
            out[i] = (i * 2654435761u >> 5) & 0xFEFEFEu;
            if (i % 7 == 3) out[i] = kSecond;
            if (i % 11 == 5) out[i] = kComplement;
        }
        return out;
    }();
    return words;
}

struct PenSetting {
    double mode;
    uint32_t pen, second; // packed colours for registers 2 to 4 and 8 to 10
    double transparency;
};

void setPen(const PenSetting& p) {
    const ColourBytes n = unpackColour(p.pen), s = unpackColour(p.second);
    machine.registers[2] = n.red;
    machine.registers[3] = n.green;
    machine.registers[4] = n.blue;
    machine.registers[8] = s.red;
    machine.registers[9] = s.green;
    machine.registers[10] = s.blue;
    machine.registers[11] = p.transparency;
    machine.registers[12] = p.mode;
}

// The canvas after draw() over the background, with the pen set up and the window at w x h:
// the words a w x h window covers and a guard band after them, which no drawing may touch.
// The result goes into one of two buffers kept from call to call (`second` picks the other one
// of a pair), so big canvases are not allocated afresh each time.
template <typename Draw>
const std::vector<uint32_t>& drawn(int32_t w, int32_t h, const PenSetting& p, Draw draw,
                                   bool second = false) {
    static std::vector<uint32_t> results[2];
    constexpr uint64_t kGuard = 4096;
    const uint64_t area = static_cast<uint64_t>(std::max(w, 0)) * std::max(h, 0);
    const size_t words = static_cast<size_t>(std::min<uint64_t>(area + kGuard, kCanvasWords));
    screenWidth = w;
    screenHeight = h;
    std::copy(background().begin(), background().begin() + words, Canvas);
    setPen(p);
    draw();
    std::vector<uint32_t>& out = results[second ? 1 : 0];
    out.assign(Canvas, Canvas + words);
    return out;
}

// The first word where two canvases differ, as "column,row", for the failure message.
std::string firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                            int32_t h) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin());
    if (at.first == a.end()) return "none";
    const size_t i = static_cast<size_t>(at.first - a.begin());
    const size_t stride = h > 0 ? static_cast<size_t>(h) : 1;
    return std::to_string(i / stride) + "," + std::to_string(i % stride);
}

class PenTest : public ::testing::Test {
  protected:
    void SetUp() override { resetMachine(); }
    void TearDown() override {
        screenWidth = 256;
        screenHeight = 256;
    }
};

// Every kind of mode: plain ones, the blends, the colour-2 tests, the patterns with either
// phase, the gradients, the second colour, bits above 12, and words that are not numbers.
const double kModes[] = {0,    1,    2,    3,    4,    5,    8,     12,    16,    20,          24,
                         25,   32,   36,   64,   128,  256,  512,   544,   576,   640,         768,
                         1023, 1024, 1025, 2048, 2050, 3072, 3075,  4095,  4096,  4097,        4100,
                         4608, 8192, -1,   -36,  1e10, NAN,  -4096, 12345, 6.5e4, 2147483647.0};

PenSetting settingFor(double mode) {
    return {mode, 0xC86432, kSecond, 77};
}

struct RunCase {
    const char* what;
    int32_t w, h;
    bool column;
    int32_t x, y, count;
};

const RunCase kRuns[] = {
    {"column inside", 256, 256, true, 10, 5, 100},
    {"column down to the last row", 256, 256, true, 255, 0, 256},
    {"column wrapping past the bottom", 256, 256, true, 10, 200, 100},
    {"column longer than the canvas meets its pixels twice", 64, 64, true, 3, 0, 150},
    {"column from negative rows", 256, 256, true, 10, -50, 100},
    {"column at x = W wraps to 0", 256, 256, true, 256, 3, 10},
    {"column at a negative x", 640, 200, true, -7, 0, 200},
    {"row inside", 640, 200, false, 5, 10, 600},
    {"row wrapping past the right edge", 256, 256, false, 200, 10, 100},
    {"row longer than the canvas", 64, 64, false, 0, 1, 130},
    {"row at y = H wraps to 0", 256, 256, false, 0, 256, 20},
    {"row from a negative x", 256, 256, false, -20, 9, 40},
    {"empty run", 256, 256, true, 10, 10, 0},
    {"negative count", 256, 256, false, 10, 10, -5},
    {"no canvas", 0, 0, true, 0, 0, 10},
    {"negative size", -256, 256, false, 0, 0, 10},
};

// Runs on the biggest canvases, where each comparison costs the whole buffer: a window size
// beyond the buffer (the pixels past its end are dropped) and the largest window.
const RunCase kBigRuns[] = {
    {"column cut at the end of the buffer", 2000, 1601, true, 1199, 0, 1601},
    {"column wholly past the buffer", 2000, 1601, true, 1500, 0, 40},
    {"row cut at the end of the buffer", 2000, 1601, false, 1190, 7, 20},
    // 1190 * 1601 + 401 lies exactly nine columns before the end.
    {"row whose next pixel is the end of the buffer", 2000, 1601, false, 1190, 401, 20},
    {"full row", 1600, 1200, false, 0, 1199, 1600},
    {"full column", 1600, 1200, true, 1599, 0, 1200},
};
const double kBigRunModes[] = {0, 1, 4, 24, 544, 576, 3075, 4096};

void expectRunsMatch(const RunCase& c, double mode) {
    SCOPED_TRACE(::testing::Message() << c.what << ", mode " << mode);
    const PenSetting p = settingFor(mode);
    const auto& fast = drawn(c.w, c.h, p, [&] {
        const Pen pen = takePen();
        if (c.column)
            plotColumnWithPen(pen, c.x, c.y, c.count);
        else
            plotRowWithPen(pen, c.x, c.y, c.count);
    });
    const auto& slow = drawn(
        c.w, c.h, p,
        [&] {
            for (int32_t i = 0; i < c.count; ++i) {
                if (c.column)
                    plotPixel(c.x, c.y + i);
                else
                    plotPixel(c.x + i, c.y);
            }
        },
        true);
    EXPECT_TRUE(fast == slow) << "first difference at " << firstDifference(fast, slow, c.h);
}

TEST_F(PenTest, RunsGiveThePixelsOfPlotPixelInEveryMode) {
    for (const RunCase& c : kRuns)
        for (double mode : kModes) expectRunsMatch(c, mode);
}

TEST_F(PenTest, RunsOnTheBiggestCanvasesGiveThePixelsOfPlotPixel) {
    for (const RunCase& c : kBigRuns)
        for (double mode : kBigRunModes) expectRunsMatch(c, mode);
}

TEST_F(PenTest, PointsGiveThePixelsOfPlotPixelInEveryMode) {
    const int32_t points[][2] = {{0, 0},    {5, 9},      {255, 255}, {256, 256},
                                 {-3, -4},  {-256, 7},   {1000, -1}, {INT32_MAX, INT32_MIN},
                                 {31, 200}, {128, -128}, {7, 7},     {7, 7}};
    for (double mode : kModes) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        const PenSetting p = settingFor(mode);
        // The same point twice shows that the second plot sees the first one's result.
        const auto& fast = drawn(256, 256, p, [&] {
            const Pen pen = takePen();
            for (const auto& pt : points) plotWithPen(pen, pt[0], pt[1]);
        });
        const auto& slow = drawn(
            256, 256, p,
            [&] {
                for (const auto& pt : points) plotPixel(pt[0], pt[1]);
            },
            true);
        ASSERT_TRUE(fast == slow) << "first difference at " << firstDifference(fast, slow, 256);
    }
}

// Shapes in the modes that write one colour plainly, against the same shape drawn with mode 8
// (protect the second colour) over a background without that colour: that mode shades every
// pixel through the full path and ends in the pen colour everywhere it plots.
struct ShapeCase {
    const char* what;
    int32_t w, h;
    char shape; // 'B' box, 'F' disc, 'C' outline, 'L' line
    int32_t a, b, c, d;
};

const ShapeCase kShapes[] = {
    {"box", 256, 256, 'B', 10, 20, 100, 90},
    {"box clipped along its diagonal", 256, 256, 'B', -10, -10, 100, 50},
    {"box over the whole canvas", 1600, 1200, 'B', 0, 0, 1600, 1200},
    {"box beyond the buffer", 2000, 1601, 'B', 0, 0, 2000, 1601},
    {"box with unsorted corners", 256, 256, 'B', 90, 90, 10, 10},
    {"line", 256, 256, 'L', 0, 0, 255, 100},
    {"steep line", 640, 200, 'L', 600, 199, 590, 0},
    {"outline", 256, 256, 'C', 128, 128, 100, 0},
    {"outline of radius 0", 256, 256, 'C', 8, 8, 0, 0},
    {"small disc", 256, 256, 'F', 10, 10, 1, 0},
    {"disc below the column radius", 256, 256, 'F', 100, 100, 15, 0},
    {"disc at the column radius", 256, 256, 'F', 100, 100, 16, 0},
    {"disc", 256, 256, 'F', 128, 128, 17, 0},
    {"disc cut at the left edge", 256, 256, 'F', 3, 50, 40, 0},
    {"disc cut at the right edge", 256, 256, 'F', 250, 60, 40, 0},
    {"disc cut at top and bottom", 640, 200, 'F', 320, 100, 150, 0},
    {"disc centred off the canvas", 256, 256, 'F', -30, 300, 100, 0},
    {"disc of radius 500", 1600, 1200, 'F', 800, 600, 500, 0},
    {"disc of radius 333 off centre", 1600, 1200, 'F', 123, 1100, 333, 0},
    {"disc over the whole canvas", 1600, 1200, 'F', 700, 500, 2000, 0},
    {"disc of the largest radius", 640, 200, 'F', 10, 10, INT32_MAX, 0},
    {"disc on a canvas too tall for the row table", 256, 2400, 'F', 100, 1200, 90, 0},
    {"disc beyond the buffer", 2000, 1601, 'F', 1190, 1500, 300, 0},
    {"disc of negative radius", 256, 256, 'F', 100, 100, -20, 0},
};

void drawShape(const ShapeCase& s) {
    switch (s.shape) {
    case 'B': fillBox(s.a, s.b, s.c, s.d); break;
    case 'F': fillCircle(s.a, s.b, s.c); break;
    case 'C': drawCircle(s.a, s.b, s.c); break;
    default: drawLine(s.a, s.b, s.c, s.d); break;
    }
}

TEST_F(PenTest, PlainShapesGiveThePixelsOfTheFullPath) {
    constexpr uint32_t kColour = 0x3366CC; // even channels, so not kAbsent
    const PenSetting plainModes[] = {
        {0, kColour, kSecond, 0},       {4, kColour, kSecond, 0},     {512, kColour, kSecond, 0},
        {8192, kColour, kSecond, 0},    {-4100, kColour, kSecond, 0}, {1e12, kColour, kSecond, 0},
        {4096, 0x000000, kColour, 200},
    };
    const PenSetting reference = {8, kColour, kAbsent, 0};
    for (const ShapeCase& s : kShapes) {
        const auto& slow = drawn(
            s.w, s.h, reference, [&] { drawShape(s); }, true);
        for (const PenSetting& p : plainModes) {
            SCOPED_TRACE(::testing::Message() << s.what << ", mode " << p.mode);
            const auto& fast = drawn(s.w, s.h, p, [&] { drawShape(s); });
            ASSERT_TRUE(fast == slow) << "first difference at " << firstDifference(fast, slow, s.h);
        }
    }
}

// Discs of every radius from 16 up to a few hundred, at centres that put them wholly inside,
// across an edge or a corner, on a canvas whose sides are not multiples of anything.
TEST_F(PenTest, PlainDiscsOfManyRadiiGiveThePixelsOfTheFullPath) {
    const int32_t w = 301, h = 203;
    const int32_t centres[][2] = {{150, 101}, {0, 0}, {300, 202}, {-40, 100}, {150, 250}};
    for (int32_t r = 14; r < 260; r += 3) {
        for (const auto& c : centres) {
            SCOPED_TRACE(::testing::Message() << "radius " << r << " at " << c[0] << "," << c[1]);
            const auto& slow = drawn(
                w, h, {8, 0x224466, kAbsent, 0}, [&] { fillCircle(c[0], c[1], r); }, true);
            const auto& fast =
                drawn(w, h, {0, 0x224466, kSecond, 0}, [&] { fillCircle(c[0], c[1], r); });
            ASSERT_TRUE(fast == slow) << "first difference at " << firstDifference(fast, slow, h);
        }
    }
}

// The redraw copies the canvas into the window; the window's rows are read back here word by
// word and compared with the canvas's columns.
TEST_F(PenTest, RedrawShowsEveryCanvasPixelWhereAPlainWalkPutsIt) {
    const int32_t sizes[][2] = {{256, 256}, {1600, 1200}, {67, 65}, {1599, 1199},
                                {64, 1200}, {1600, 64},   {130, 97}};
    for (const auto& size : sizes) {
        const int32_t w = size[0], h = size[1];
        SCOPED_TRACE(::testing::Message() << w << " x " << h);
        setupScreen(w, h, kWindowCaption);
        std::copy(background().begin(), background().end(), Canvas);
        presentCanvas(Canvas);
        const SurfacePixels surface = lockSurface();
        size_t wrong = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (surface.pixels[static_cast<size_t>(y) * surface.pitchWords + x] !=
                    Canvas[static_cast<size_t>(x) * h + y])
                    ++wrong;
        unlockSurface();
        EXPECT_EQ(wrong, 0u);

        std::vector<uint32_t> captured;
        captureScreen(captured);
        ASSERT_EQ(captured.size(), static_cast<size_t>(w) * h);
        EXPECT_TRUE(std::equal(captured.begin(), captured.end(), Canvas));
    }
}

} // namespace
