// Segment clipping against the window rectangle: the worked cases, the coordinates whose
// 32-bit products overflow, and agreement with plain 32-bit arithmetic wherever that does not
// overflow.
#include "media/screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// Holds clipSegment to fixed answers, then to a 32-bit reference clipper, and last, on coordinates
// too large for that reference, to bounds alone. clipSegment is passed only coordinates and
// outputs, so each test first writes the window size into the globals screenWidth and
// screenHeight, and the fixture puts them back afterwards. The four outputs are checked along with
// the visible flag, so the zeros given for a rejected segment are part of what must hold.
struct ClipCase {
    const char* name;
    int32_t w, h;
    // Ordered x1, y1, x2, y2, as is out.
    int32_t in[4];
    bool visible;
    int32_t out[4];
};

// The clipper with 32-bit products, as long as no product overflows.
bool clip32(int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* out) {
    auto code = [&](int32_t x, int32_t y) {
        // Each border has its own bit and an axis sets at most one, so the sum works as a bitwise
        // or: (300, 300) in a 256 x 256 window gives 1 + 4 = 5.
        int32_t c = y >= h ? 1 : y < 0 ? 2 : 0;
        return c + (x >= w ? 4 : x < 0 ? 8 : 0);
    };
    int32_t c1 = code(x1, y1), c2 = code(x2, y2);
    for (;;) {
        if (c1 == 0 && c2 == 0) {
            out[0] = x1, out[1] = y1, out[2] = x2, out[3] = y2;
            return true;
        }
        // A shared bit puts both ends beyond the same border: (-10, -10) has code 10 and (-1, 300)
        // code 9, which share 8. Past this test the ends lie on different sides of the chosen
        // border, so the divisors below cannot be zero.
        if (c1 & c2) {
            out[0] = out[1] = out[2] = out[3] = 0;
            return false;
        }
        const int32_t c = c1 ? c1 : c2;
        int32_t x, y;
        // Rows are cut before columns, and each cut starts from ends already moved and truncated,
        // so changing the order can change the result. For (-100, -100) to (300, 300) the first
        // end moves to (0, 0), the second to (256, 255), still one column out, and then to (255,
        // 255).
        if (c & 1)
            x = x1 + (x2 - x1) * (h - y1) / (y2 - y1), y = h - 1;
        else if (c & 2)
            x = x1 + (x1 - x2) * y1 / (y2 - y1), y = 0;
        else if (c & 4)
            y = y1 + (y2 - y1) * (w - x1) / (x2 - x1), x = w - 1;
        else
            y = y1 + (y1 - y2) * x1 / (x2 - x1), x = 0;
        // c2 is chosen only when c1 is 0, so equal codes cannot pick the wrong end.
        if (c == c1)
            x1 = x, y1 = y, c1 = code(x1, y1);
        else
            x2 = x, y2 = y, c2 = code(x2, y2);
    }
}

class ClipTest : public ::testing::Test {
  protected:
    // The size is global and would otherwise carry over into later tests in the same process.
    void TearDown() override {
        screenWidth = 256;
        screenHeight = 256;
    }
};

TEST_F(ClipTest, WorkedCases) {
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    const ClipCase cases[] = {
        {"left end cut at column 0", 256, 256, {-10, 5, 10, 5}, true, {0, 5, 10, 5}},
        {"wholly left of the window", 256, 256, {-10, -10, -1, 300}, false, {0, 0, 0, 0}},
        {"wholly inside", 256, 256, {3, 250, 200, 0}, true, {3, 250, 200, 0}},
        {"below: placed on row H-1", 256, 256, {10, 300, 10, 100}, true, {10, 255, 10, 100}},
        {"right: placed on column W-1", 256, 256, {100, 7, 400, 7}, true, {100, 7, 255, 7}},
        {"diagonal through two borders", 256, 256, {-100, -100, 300, 300}, true, {0, 0, 255, 255}},
        {"resized window", 640, 200, {-20, 100, 700, 100}, true, {0, 100, 639, 100}},
        {"above and below in a resized window",
         640,
         200,
         {600, -50, 600, 250},
         true,
         {600, 0, 600, 199}},
        // Registers 0, 1, 6, 7 = 0, NaN, 1, 2147483647: NaN converts to INT32_MIN, and in
        // 32 bits the first step would divide INT32_MIN by -1.
        {"NaN row against the largest row", 256, 256, {0, kMin, 1, kMax}, true, {0, 0, 0, 255}},
        {"opposite corners of the 32-bit plane",
         256,
         256,
         {kMin, kMin, kMax, kMax},
         true,
         {0, 0, 255, 255}},
        {"both ends far out on one side", 256, 256, {kMax, kMin, kMax, kMax}, false, {0, 0, 0, 0}},
    };
    for (const ClipCase& c : cases) {
        screenWidth = c.w;
        screenHeight = c.h;
        // Starting from -1 shows that a rejected segment really has its zeros written.
        int32_t out[4] = {-1, -1, -1, -1};
        const bool visible =
            clipSegment(c.in[0], c.in[1], c.in[2], c.in[3], out[0], out[1], out[2], out[3]);
        EXPECT_EQ(visible, c.visible) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.out[i]) << c.name << " output " << i;
    }
}

TEST_F(ClipTest, AgreesWith32BitArithmeticWhereNothingOverflows) {
    // The largest product is 40000 * 20000 = 800,000,000.
    std::mt19937 rng(7);
    // |coordinate| <= 20000 keeps every 32-bit product below 2^31.
    std::uniform_int_distribution<int32_t> coordinate(-20000, 20000);
    const int32_t sizes[][2] = {{256, 256}, {640, 200}, {64, 1200}, {1600, 64}};
    for (const auto& size : sizes) {
        screenWidth = size[0];
        screenHeight = size[1];
        for (int i = 0; i < 20000; ++i) {
            int32_t in[4], want[4], got[4];
            for (int32_t& v : in) v = coordinate(rng);
            const bool wantVisible = clip32(size[0], size[1], in[0], in[1], in[2], in[3], want);
            const bool visible =
                clipSegment(in[0], in[1], in[2], in[3], got[0], got[1], got[2], got[3]);
            ASSERT_EQ(visible, wantVisible)
                << in[0] << "," << in[1] << " " << in[2] << "," << in[3];
            for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], want[k]);
        }
    }
}

TEST_F(ClipTest, ExtremeCoordinatesLandInsideTheWindow) {
    std::mt19937 rng(11);
    const int32_t edges[] = {INT32_MIN, INT32_MIN + 1, -1,       0, 1, 199, 200, 255, 256, 639,
                             640,       INT32_MAX - 1, INT32_MAX};
    auto pick = [&]() -> int32_t {
        // Half the draws come from values at or next to the borders and integer limits, which
        // plain random 32-bit numbers would hardly ever hit.
        if (rng() % 2) return edges[rng() % (sizeof edges / sizeof edges[0])];
        return static_cast<int32_t>(rng());
    };
    const int32_t sizes[][2] = {{256, 256}, {640, 200}};
    for (const auto& size : sizes) {
        screenWidth = size[0];
        screenHeight = size[1];
        for (int i = 0; i < 200000; ++i) {
            int32_t out[4];
            // The order in which the four picks run is unspecified, which does no harm as the
            // checks hold for any segment.
            if (!clipSegment(pick(), pick(), pick(), pick(), out[0], out[1], out[2], out[3])) {
                ASSERT_TRUE(out[0] == 0 && out[1] == 0 && out[2] == 0 && out[3] == 0);
                continue;
            }
            ASSERT_TRUE(out[0] >= 0 && out[0] < size[0] && out[2] >= 0 && out[2] < size[0]);
            ASSERT_TRUE(out[1] >= 0 && out[1] < size[1] && out[3] >= 0 && out[3] < size[1]);
        }
    }
}

} // namespace
