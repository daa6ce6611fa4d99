// The shapes against plotPixel on random cases: random modes (every bit, the exact 4096,
// words beyond 12 bits, negative and non-numeric ones), random colours and transparency in
// the registers, random canvases and sizes, and random boxes, discs, outlines and lines. Each
// case draws the shape through the primitives and again through a model of its walk that
// calls plotPixel for every point in order, and the canvases must agree word for word.
#include "disc_walk_model.h"
#include "graphics/canvas.h"
#include "graphics/primitives.h"
#include "interp/machine.h"
#include "media/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

namespace {

using Random = std::mt19937_64;

int64_t between(Random& rng, int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
}

bool chance(Random& rng, int percent) {
    return between(rng, 0, 99) < percent;
}

// The model walks: each shape traced point by point in its plain order, through plotPixel.
void modelBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t ax, ay, bx, by;
    if (!clipSegment(x1, y1, x2, y2, ax, ay, bx, by)) return;
    for (int32_t x = ax; x < bx; ++x)
        for (int32_t y = ay; y < by; ++y) plotPixel(x, y);
}

bool modelLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int32_t sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    const bool alongX = dx >= dy;
    const int32_t n = alongX ? dx : dy, a = alongX ? dy : dx;
    int32_t e = n / 2, x = x1, y = y1;
    for (int32_t i = 0; i <= n; ++i) {
        plotPixel(x, y);
        e += a;
        if (e >= n) {
            e -= n;
            (alongX ? y : x) += alongX ? sy : sx;
        }
        (alongX ? x : y) += alongX ? sx : sy;
    }
    return true;
}

bool modelOutline(int32_t xc32, int32_t yc32, int32_t r32) {
    const int64_t xc = xc32, yc = yc32, r = r32;
    if (xc - r < 0 || xc + r >= screenWidth || yc - r < 0 || yc + r >= screenHeight) return false;
    const auto plot = [](int64_t x, int64_t y) {
        plotPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
    };
    for (int64_t x = 0, y = r, d = 3 - 2 * r; x <= y; ++x) {
        plot(xc + x, yc + y);
        plot(xc - x, yc - y);
        plot(xc + y, yc + x);
        plot(xc - y, yc + x);
        if (x > 0) {
            plot(xc + x, yc - y);
            plot(xc - x, yc + y);
            plot(xc + y, yc - x);
            plot(xc - y, yc - x);
        }
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
    }
    return true;
}

bool modelDisc(int32_t xc, int32_t yc, int32_t r) {
    walkWholeDisc(xc, yc, r, [](int64_t x, int64_t y) {
        plotPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
    });
    return true;
}

// A mode word: a few random bits of the thirteen, now and then with higher bits, negative,
// exactly 4096 or not a number at all.
double randomMode(Random& rng) {
    if (chance(rng, 3)) return 4096;
    if (chance(rng, 2)) return NAN;
    int64_t mode = 0;
    const int64_t bits = between(rng, 1, 5);
    for (int64_t i = 0; i < bits; ++i) mode |= int64_t{1} << between(rng, 0, 11);
    if (chance(rng, 10)) mode |= between(rng, 1, 1000) << 12;
    if (chance(rng, 10)) mode = -mode;
    return static_cast<double>(mode);
}

// A colour register: mostly a byte, sometimes a value that converts to one by its low bits.
double randomChannel(Random& rng) {
    if (chance(rng, 10)) return static_cast<double>(between(rng, -40000, 40000)) + 0.5;
    return static_cast<double>(between(rng, 0, 255));
}

struct Case {
    int32_t w, h;
    char shape; // 'B' box, 'F' disc, 'C' outline, 'L' line
    int32_t a, b, c, d;
    std::string describe() const {
        std::ostringstream out;
        out << w << " x " << h << ", " << shape << " " << a << " " << b << " " << c << " " << d
            << ", mode " << machine.registers[12] << ", pen " << machine.registers[2] << " "
            << machine.registers[3] << " " << machine.registers[4] << ", second "
            << machine.registers[8] << " " << machine.registers[9] << " " << machine.registers[10]
            << ", transparency " << machine.registers[11];
        return out.str();
    }
};

Case randomCase(Random& rng) {
    Case c{};
    if (chance(rng, 4)) {
        c.w = 1600;
        c.h = 1200;
    } else if (chance(rng, 2)) {
        c.w = 2000; // a window size beyond the buffer: its far pixels are dropped
        c.h = 1601;
    } else {
        c.w = static_cast<int32_t>(between(rng, 1, 400));
        c.h = static_cast<int32_t>(between(rng, 1, 300));
    }
    const auto x = [&] { return static_cast<int32_t>(between(rng, -c.w / 4, c.w + c.w / 4)); };
    const auto y = [&] { return static_cast<int32_t>(between(rng, -c.h / 4, c.h + c.h / 4)); };
    const int32_t side = std::max(c.w, c.h);
    switch (between(rng, 0, 3)) {
    case 0: c = {c.w, c.h, 'B', x(), y(), x(), y()}; break;
    case 1: c = {c.w, c.h, 'F', x(), y(), static_cast<int32_t>(between(rng, -2, side)), 0}; break;
    case 2:
        c = {c.w, c.h, 'C', x(), y(), static_cast<int32_t>(between(rng, -2, side / 2)), 0};
        break;
    default: c = {c.w, c.h, 'L', x(), y(), x(), y()}; break;
    }
    return c;
}

// The primitives, or the models of their walks.
struct Shapes {
    void (*box)(int32_t, int32_t, int32_t, int32_t);
    bool (*disc)(int32_t, int32_t, int32_t);
    bool (*outline)(int32_t, int32_t, int32_t);
    bool (*line)(int32_t, int32_t, int32_t, int32_t);
};

constexpr Shapes kPrimitives{fillBox, fillCircle, drawCircle, drawLine};
constexpr Shapes kModels{modelBox, modelDisc, modelOutline, modelLine};

// Draws the case as the instructions do: lines are clipped before they are walked.
void draw(const Case& c, const Shapes& shapes) {
    switch (c.shape) {
    case 'B': shapes.box(c.a, c.b, c.c, c.d); break;
    case 'F': shapes.disc(c.a, c.b, c.c); break;
    case 'C': shapes.outline(c.a, c.b, c.c); break;
    default: {
        int32_t x1, y1, x2, y2;
        if (clipSegment(c.a, c.b, c.c, c.d, x1, y1, x2, y2)) shapes.line(x1, y1, x2, y2);
        break;
    }
    }
}

// A canvas of random words in which the second colour and its complement are common, so the
// colour-2 tests meet both outcomes with and without the inversion; now and then a word has
// bits above the colour bytes, which no plot may carry over.
void fillCanvas(Random& rng, std::vector<uint32_t>& words, uint32_t second) {
    const uint32_t flat = static_cast<uint32_t>(between(rng, 0, 0xFFFFFF));
    const bool noisy = chance(rng, 70);
    for (uint32_t& word : words) {
        const int64_t pick = between(rng, 0, 99);
        if (pick < 15)
            word = second;
        else if (pick < 25)
            word = second ^ 0xFFFFFFu;
        else if (pick < 27)
            word = static_cast<uint32_t>(rng());
        else
            word = noisy ? static_cast<uint32_t>(rng()) & 0xFFFFFFu : flat;
    }
}

uint32_t registerColour(int first) {
    return packColour(toByte(machine.registers[first]), toByte(machine.registers[first + 1]),
                      toByte(machine.registers[first + 2]));
}

TEST(PenDifferentialTest, RandomShapesInRandomModesGiveThePixelsOfPlotPixel) {
    Random rng(0x6b6f7276616e65u);
    std::vector<uint32_t> start, model;
    resetMachine();
    for (int i = 0; i < 600; ++i) {
        const Case c = randomCase(rng);
        for (int reg : {2, 3, 4, 8, 9, 10}) machine.registers[reg] = randomChannel(rng);
        machine.registers[11] = chance(rng, 20) ? (chance(rng, 50) ? 0 : 255) : randomChannel(rng);
        machine.registers[12] = randomMode(rng);
        SCOPED_TRACE(c.describe());

        screenWidth = c.w;
        screenHeight = c.h;
        const size_t words = std::min<size_t>(static_cast<size_t>(c.w) * c.h + 4096, kCanvasWords);
        start.resize(words);
        fillCanvas(rng, start, registerColour(8));

        std::copy(start.begin(), start.end(), Canvas);
        draw(c, kModels);
        model.assign(Canvas, Canvas + words);
        std::copy(start.begin(), start.end(), Canvas);
        draw(c, kPrimitives);
        const auto at = std::mismatch(model.begin(), model.end(), Canvas);
        ASSERT_TRUE(at.first == model.end())
            << "first difference at column " << (at.first - model.begin()) / c.h << ", row "
            << (at.first - model.begin()) % c.h << ": " << std::hex << *at.second << " instead of "
            << *at.first;
    }
    screenWidth = 256;
    screenHeight = 256;
}

} // namespace
