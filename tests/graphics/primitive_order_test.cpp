// The primitives built against a plotPixel that records each call, so the tests see the order
// of the plotted points and every repeat, not only the final picture. The canvas is 256 x 256
// unless a case says otherwise.
#include "disc_walk_model.h"
#include "graphics/canvas.h"
#include "graphics/primitives.h"
#include "media/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

// Captures the exact call sequence of the drawing primitives and compares it with hand-written or
// modelled sequences. The definitions of plotPixel and Canvas here take the place of the drawing
// ones: a primitive's plots, single or in runs through a Pen, end as entries appended to one
// shared list. A test sets the screen size if it needs another, clears the list, calls a primitive
// and compares the list, so a wrong order or a repeat fails even where the picture would be the
// same. The list and the screen size are globals, so the fixture resets both before each test.
struct Point {
    int32_t x, y;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    // Column first, then row. The order itself carries no meaning for the tests; std::map needs it
    // to use points as keys in eachOnce.
    bool operator<(const Point& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// Stands in the same namespace as Point so that GoogleTest finds it by argument lookup and prints
// failed comparisons as coordinates rather than raw bytes.
std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << "," << p.y << ")";
}

// Grows across calls until someone clears it, so a test that compares whole sequences must clear
// it between shapes.
std::vector<Point> plotted;
uint32_t Canvas[kCanvasWords];

// Kept outside the unnamed namespace, since the primitives must link to it. Coordinates are stored
// as they come, with no wrapping or bounds test, so a point off the canvas stays visible to the
// checks.
void plotPixel(int32_t x, int32_t y) {
    plotted.push_back({x, y});
}

namespace {

using Points = std::vector<Point>;

class PrimitiveOrderTest : public ::testing::Test {
  protected:
    // Tests below change the screen size and do not put it back; this reset keeps them independent
    // of the order they run in.
    void SetUp() override {
        screenWidth = 256;
        screenHeight = 256;
        plotted.clear();
    }
    // The points of one row from x = lo up to hi - 1.
    static Points row(int32_t y, int32_t lo, int32_t hi) {
        Points out;
        for (int32_t x = lo; x < hi; ++x) out.push_back({x, y});
        return out;
    }
    static Points join(std::initializer_list<Points> parts) {
        Points out;
        for (const Points& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // Stops at the first point counted twice. An empty list passes, so a caller that needs points
    // must check for them separately.
    static bool eachOnce(const Points& points) {
        std::map<Point, int> seen;
        for (const Point& p : points)
            if (++seen[p] > 1) return false;
        return true;
    }
};

// The expected points follow an error term that starts at half the longer side. For (0,0) to (4,1)
// it starts at 2 and gains 1 per point; after the second point it reaches 4, so y steps and the
// third point is (2,1).
TEST_F(PrimitiveOrderTest, LinesPlotEveryPointOnceFromTheFirstEnd) {
    struct Case {
        int32_t x1, y1, x2, y2;
        Points expected;
    };
    const Case cases[] = {
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        // The error term starts at the first end, so the reverse walk picks other pixels.
        {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {5, 5, 2, 2, {{5, 5}, {4, 4}, {3, 3}, {2, 2}}},
        {7, 7, 7, 7, {{7, 7}}},
        {255, 255, 255, 253, {{255, 255}, {255, 254}, {255, 253}}},
    };
    for (const Case& c : cases) {
        plotted.clear();
        EXPECT_TRUE(drawLine(c.x1, c.y1, c.x2, c.y2));
        EXPECT_EQ(plotted, c.expected) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }

    // The longer side is 255, and both ends are plotted, which gives 256 points.
    plotted.clear();
    EXPECT_TRUE(drawLine(0, 0, 255, 100));
    ASSERT_EQ(plotted.size(), 256u);
    EXPECT_EQ(plotted.back(), (Point{255, 100}));
    EXPECT_TRUE(eachOnce(plotted));
}

// Column or row 256 is already outside, as the last is 255. Such a line is refused whole, neither
// clipped nor wrapped. From INT32_MIN to 0 the distance does not even fit in 32 bits.
TEST_F(PrimitiveOrderTest, LinesWithAnEndOutsideTheCanvasDrawNothing) {
    const int32_t ends[][4] = {
        {0, 0, 256, 0}, {-1, 0, 5, 5},        {0, 0, 0, 256},
        {3, 3, 3, -1},  {INT32_MIN, 0, 0, 0}, {0, 0, INT32_MAX, INT32_MAX},
    };
    for (const auto& e : ends) EXPECT_FALSE(drawLine(e[0], e[1], e[2], e[3]));
    EXPECT_TRUE(plotted.empty());
}

TEST_F(PrimitiveOrderTest, BoxesFillColumnByColumnUpToTheFarEdgeAlongTheClippedDiagonal) {
    fillBox(1, 1, 3, 4);
    EXPECT_EQ(plotted, (Points{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));

    struct Case {
        int32_t x1, y1, x2, y2;
        size_t count;
        Point first, last;
    };
    // Unsorted corners give an empty box, as the walk only runs upwards. On the diagonal from
    // (-10,-10) to (100,50), y reaches 0 after 10 of 60 rows, where x is -10 + 10 * 110 / 60, or 8
    // in whole pixels; that leaves columns 8 to 99 and rows 0 to 49. A far corner beyond the
    // canvas is clipped to 255, which is then left out, hence 255 * 255.
    const Case cases[] = {
        {10, 10, 10, 50, 0, {}, {}},
        {20, 20, 10, 10, 0, {}, {}},
        {20, 10, 10, 20, 0, {}, {}},
        {-10, -10, -1, 300, 0, {}, {}},
        // The diagonal leaves the canvas at (8, 0), not at the corner.
        {-10, -10, 100, 50, 92 * 50, {8, 0}, {99, 49}},
        {0, 0, 306, 306, 255 * 255, {0, 0}, {254, 254}},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 255 * 255, {0, 0}, {254, 254}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        plotted.clear();
        fillBox(c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(plotted.size(), c.count);
        // Empty cases carry no first or last point, and front() on an empty vector is undefined.
        if (c.count == 0) continue;
        EXPECT_EQ(plotted.front(), c.first);
        EXPECT_EQ(plotted.back(), c.last);
    }
}

TEST_F(PrimitiveOrderTest, OutlinesPlotInOctantOrderWithTheDiagonalPointsTwice) {
    struct Case {
        int32_t r;
        Points expected;
    };
    // Radius 3 takes three passes: four points at x = 0, eight at x = 1 and eight at x = y = 2. In
    // the last pass swapping x and y changes nothing, so each of the four diagonal points comes
    // twice.
    const Case cases[] = {
        {0, {{10, 10}, {10, 10}, {10, 10}, {10, 10}}},
        {1, {{10, 11}, {10, 9}, {11, 10}, {9, 10}}},
        {3, {{10, 13}, {10, 7}, {13, 10}, {7, 10}, {11, 13}, {9, 7},   {13, 11},
             {7, 11},  {11, 7}, {9, 13},  {13, 9}, {7, 9},   {12, 12}, {8, 8},
             {12, 12}, {8, 12}, {12, 8},  {8, 12}, {12, 8},  {8, 8}}},
    };
    for (const Case& c : cases) {
        plotted.clear();
        EXPECT_TRUE(drawCircle(10, 10, c.r));
        EXPECT_EQ(plotted, c.expected) << "radius " << c.r;
    }
}

TEST_F(PrimitiveOrderTest, OutlinesThatDoNotFitOrHaveHugeRadiiDrawNothing) {
    struct Case {
        int32_t xc, yc, r;
        bool result;
    };
    // The fit test needs xc + r below 256, so 246 + 10 just fails. With radii near the 32-bit
    // limits, these sums and differences only come out right in wider arithmetic.
    const Case cases[] = {
        {3, 50, 5, false},
        {246, 10, 10, false},
        {10, 246, 10, false},
        {128, 128, INT32_MAX, false},
        {0, 0, INT32_MAX, false},
        {INT32_MAX, INT32_MAX, INT32_MAX, false},
        // A negative radius passes the fit test and the walk ends before its first point.
        {128, 128, -1, true},
        {128, 128, INT32_MIN, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawCircle(c.xc, c.yc, c.r), c.result) << c.xc << "," << c.yc << " r " << c.r;
    }
    // One check serves all the cases, because none of them may plot and the list was not cleared
    // in between.
    EXPECT_TRUE(plotted.empty());

    // The tightest fits: these circles touch column and row 0, and column and row 255.
    EXPECT_TRUE(drawCircle(10, 10, 10));
    EXPECT_TRUE(drawCircle(245, 245, 10));
    const auto outside = [](const Point& p) {
        return p.x < 0 || p.x > 255 || p.y < 0 || p.y > 255;
    };
    EXPECT_EQ(std::count_if(plotted.begin(), plotted.end(), outside), 0);
}

TEST_F(PrimitiveOrderTest, DiscsDrawTheirSpansOnceWithTheRightEndLeftOut) {
    struct Case {
        int32_t xc, yc, r;
        Points expected;
    };
    // A span runs from its left end up to, but not including, its right end, so radius 1 gives
    // columns 9 and 10. Rows come as the middle one, then pairs with the lower row on the screen
    // (larger y) first. The disc at x = -2 touches column 0 only with its excluded right end: it
    // plots nothing yet still returns true.
    const Case cases[] = {
        {10, 10, 0, {}},
        {10, 10, -4, {}},
        {10, 10, 1, {{9, 10}, {10, 10}}},
        {10, 10, 2, join({row(10, 8, 12), row(11, 8, 12), row(9, 8, 12)})},
        {10, 10, 3,
         join({row(10, 7, 13), row(11, 7, 13), row(9, 7, 13), row(12, 8, 12), row(8, 8, 12)})},
        // Cut at the left edge; at the right edge the last column is never reached.
        {1, 10, 2, join({row(10, 0, 3), row(11, 0, 3), row(9, 0, 3)})},
        {254, 10, 2, join({row(10, 252, 255), row(11, 252, 255), row(9, 252, 255)})},
        {-2, 10, 2, {}},
    };
    for (const Case& c : cases) {
        plotted.clear();
        EXPECT_TRUE(fillCircle(c.xc, c.yc, c.r));
        EXPECT_EQ(plotted, c.expected) << c.xc << "," << c.yc << " r " << c.r;
    }

    plotted.clear();
    // These miss the canvas altogether, the second by one row: 261 - 5 is 256. They return false,
    // unlike a disc that merely has nothing to plot.
    EXPECT_FALSE(fillCircle(-20, 10, 5));
    EXPECT_FALSE(fillCircle(10, 261, 5));
    EXPECT_FALSE(fillCircle(128, 128, INT32_MIN));
    EXPECT_TRUE(plotted.empty());
}

TEST_F(PrimitiveOrderTest, DiscsPlotEachPixelAtMostOnceAndSpanTheirMiddleRow) {
    for (int32_t r = 1; r <= 60; ++r) {
        plotted.clear();
        fillCircle(128, 128, r);
        EXPECT_TRUE(eachOnce(plotted)) << "radius " << r;
        // Picks out the centre row in plotting order, so the comparison also demands left to
        // right, with 2 * r pixels.
        const Points middle = [] {
            Points out;
            for (const Point& p : plotted)
                if (p.y == 128) out.push_back(p);
            return out;
        }();
        EXPECT_EQ(middle, row(128, 128 - r, 128 + r)) << "radius " << r;
    }
}

TEST_F(PrimitiveOrderTest, HugeDiscsCoverTheCanvasOnceAndReturnAtOnce) {
    const Point centres[] = {{128, 128}, {0, 0}, {255, 255}, {255, 0}};
    for (const Point& c : centres) {
        plotted.clear();
        EXPECT_TRUE(fillCircle(c.x, c.y, INT32_MAX));
        // Every row once, columns 0 to 254: the clipped spans leave the last column out.
        EXPECT_EQ(plotted.size(), 256u * 255u) << c;
        // The count alone could hide a gap made up for by a repeat; this rules that out.
        EXPECT_TRUE(eachOnce(plotted)) << c;
        EXPECT_EQ(std::count_if(plotted.begin(), plotted.end(),
                                [](const Point& p) { return p.x < 0 || p.x > 254; }),
                  0);
    }
}

// The disc walk of every pass to the end, with no early exit: the reference for the exit.
Points fullDiscWalk(int64_t xc, int64_t yc, int64_t r) {
    Points out;
    walkWholeDisc(xc, yc, r, [&out](int64_t x, int64_t y) {
        out.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
    });
    return out;
}

TEST_F(PrimitiveOrderTest, TheDiscWalkEndsEarlyWithExactlyThePixelsOfTheFullWalk) {
    struct Case {
        int32_t w, h, xc, yc, r;
    };
    const Case cases[] = {
        {256, 256, 128, 128, 1000},   {256, 256, 128, 128, 1000000}, {256, 256, 0, 0, 5000},
        {256, 256, 255, 255, 77777},  {256, 256, 128, -500, 1000},   {256, 256, 128, 900, 2000},
        {256, 256, -3000, 100, 5000}, {256, 256, 128, 300, 200},     {640, 200, 600, 20, 190},
        {640, 200, 320, 100, 340},    {64, 1200, 32, 1100, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.w << "x" << c.h << " at " << c.xc << "," << c.yc << " r " << c.r);
        screenWidth = c.w;
        screenHeight = c.h;
        plotted.clear();
        fillCircle(c.xc, c.yc, c.r);
        const Points expected = fullDiscWalk(c.xc, c.yc, c.r);
        // Guards against a case in which both walks are empty and agree without testing anything.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(plotted, expected);
    }
}

TEST_F(PrimitiveOrderTest, ClearingPlotsNothingAndZeroesOnlyTheWindowArea) {
    screenWidth = 640;
    screenHeight = 200;
    // A nonzero fill makes untouched words distinguishable from cleared ones; word 640 * 200 is
    // the first past the window area.
    std::fill(Canvas, Canvas + kCanvasWords, 0x123456u);
    clearCanvas();
    EXPECT_TRUE(plotted.empty());
    EXPECT_TRUE(std::all_of(Canvas, Canvas + 640 * 200, [](uint32_t w) { return w == 0; }));
    EXPECT_EQ(Canvas[640 * 200], 0x123456u);

    screenWidth = 1600;
    screenHeight = 1200;
    clearCanvas();
    // The first clearing stopped far short of this word, so it still held the fill value until the
    // largest window was cleared.
    EXPECT_EQ(Canvas[kCanvasWords - 1], 0u);
}

} // namespace
