// Cohen-Sutherland clipping of a segment to the window rectangle, with this layer's region
// codes (1 below, 2 above, 4 right, 8 left) and integer interpolation truncating toward zero.
// Differences and products are taken in 64 bits: with 32-bit coordinates they can exceed the
// 32-bit range, and a 32-bit quotient of INT32_MIN by -1 would trap. Where nothing overflows
// the results are those of the 32-bit arithmetic.
#include "media/screen.h"

namespace {

int32_t regionCode(int64_t x, int64_t y) {
    int32_t code = 0;
    if (y >= screenHeight)
        code = 1;
    else if (y < 0)
        code = 2;
    if (x >= screenWidth)
        code += 4;
    else if (x < 0)
        code += 8;
    return code;
}

// The quotient lies between the end points' coordinates once a code bit is set, so it fits
// 32 bits again; the clamp only guards the cast.
int32_t narrow(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace

bool clipSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& outX1, int32_t& outY1,
                 int32_t& outX2, int32_t& outY2) {
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    const int64_t w = screenWidth, h = screenHeight;
    int32_t c1 = regionCode(ax, ay);
    int32_t c2 = regionCode(bx, by);
    for (;;) {
        if (c1 == 0 && c2 == 0) {
            outX1 = narrow(ax);
            outY1 = narrow(ay);
            outX2 = narrow(bx);
            outY2 = narrow(by);
            return true;
        }
        if ((c1 & c2) != 0) {
            outX1 = outY1 = outX2 = outY2 = 0;
            return false;
        }
        const int32_t c = c1 != 0 ? c1 : c2;
        int64_t x, y;
        // A set bit means the end points lie on opposite sides of that border, so the
        // divisor is never zero.
        if (c & 1) {
            x = ax + (bx - ax) * (h - ay) / (by - ay);
            y = h - 1;
        } else if (c & 2) {
            x = ax + (ax - bx) * ay / (by - ay);
            y = 0;
        } else if (c & 4) {
            y = ay + (by - ay) * (w - ax) / (bx - ax);
            x = w - 1;
        } else {
            y = ay + (ay - by) * ax / (bx - ax);
            x = 0;
        }
        if (c == c1) {
            ax = x;
            ay = y;
            c1 = regionCode(ax, ay);
        } else {
            bx = x;
            by = y;
            c2 = regionCode(bx, by);
        }
    }
}
