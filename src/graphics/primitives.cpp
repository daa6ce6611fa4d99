// Lines, boxes, circle outlines, discs and clearing, all drawn through plotPixel.
//
// Which pixels a shape plots, in which order and how often, is part of its meaning: blends
// and patterns read the old pixel, so a point plotted twice looks different. Each walk below
// therefore follows its exact sequence rather than a faster equivalent fill.
//
// Circle centres and radii are arbitrary 32-bit values, so the circle arithmetic is 64-bit:
// xc + r, 3 - 2r and the error increments overflow 32 bits, while in 64 bits every result is
// exact.
#include "graphics/primitives.h"

#include "graphics/canvas.h"
#include "media/screen.h"

#include <algorithm>

namespace {

bool insideCanvas(int32_t x, int32_t y) {
    return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight;
}

// A disc span on row yr between xa and xb in either order, clipped to the canvas, with its
// right end left out.
void drawSpan(int64_t yr, int64_t xa, int64_t xb) {
    int64_t lo = std::min(xa, xb), hi = std::max(xa, xb);
    const int64_t w = screenWidth;
    if (yr < 0 || yr > screenHeight - 1 || hi < 0 || lo > w - 1) return;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, w - 1);
    const int32_t row = static_cast<int32_t>(yr);
    for (int64_t x = lo; x < hi; ++x) plotPixel(static_cast<int32_t>(x), row);
}

// The midpoint step shared by the outline and the disc: the error term moves with x, and y
// steps down whenever the error is no longer negative.
void advanceCircle(int64_t& x, int64_t& y, int64_t& d) {
    if (d < 0) {
        d += 4 * x + 6;
    } else {
        d += 4 * (x - y) + 10;
        --y;
    }
    ++x;
}

} // namespace

bool drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (!insideCanvas(x1, y1) || !insideCanvas(x2, y2)) return false;
    // Both ends are inside, so every difference below is small.
    const int32_t dx = x2 >= x1 ? x2 - x1 : x1 - x2;
    const int32_t dy = y2 >= y1 ? y2 - y1 : y1 - y2;
    const int32_t sx = x2 < x1 ? -1 : 1;
    const int32_t sy = y2 < y1 ? -1 : 1;
    const bool alongX = dx >= dy;
    const int32_t n = alongX ? dx : dy;
    const int32_t a = alongX ? dy : dx;
    int32_t e = n / 2;
    int32_t x = x1, y = y1;
    for (int32_t i = 0; i <= n; ++i) {
        plotPixel(x, y);
        e += a;
        if (e >= n) {
            e -= n;
            if (alongX)
                y += sy;
            else
                x += sx;
        }
        if (alongX)
            x += sx;
        else
            y += sy;
    }
    return true;
}

void fillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The corners are clipped as the ends of the diagonal, so a box sticking out of the
    // canvas is cut where its diagonal leaves it; they are not sorted.
    int32_t ax, ay, bx, by;
    if (!clipSegment(x1, y1, x2, y2, ax, ay, bx, by)) return;
    for (int32_t x = ax; x < bx; ++x) {
        for (int32_t y = ay; y < by; ++y) plotPixel(x, y);
    }
}

bool drawCircle(int32_t xc, int32_t yc, int32_t r) {
    const int64_t cx = xc, cy = yc, radius = r;
    if (cx - radius < 0 || cx + radius >= screenWidth || cy - radius < 0 ||
        cy + radius >= screenHeight)
        return false;
    // The whole outline fits, so the radius is below the canvas size and the walk is short;
    // a negative radius passes the test but ends the walk at once.
    int64_t x = 0, y = radius, d = 3 - 2 * radius;
    const auto plot = [](int64_t px, int64_t py) {
        plotPixel(static_cast<int32_t>(px), static_cast<int32_t>(py));
    };
    while (x <= y) {
        // Where x = y the second group repeats the diagonal points, so they are plotted twice.
        plot(cx + x, cy + y);
        plot(cx - x, cy - y);
        plot(cx + y, cy + x);
        plot(cx - y, cy + x);
        if (x > 0) {
            plot(cx + x, cy - y);
            plot(cx - x, cy + y);
            plot(cx + y, cy - x);
            plot(cx - y, cy - x);
        }
        advanceCircle(x, y, d);
    }
    return true;
}

bool fillCircle(int32_t xc, int32_t yc, int32_t r) {
    const int64_t cx = xc, cy = yc, radius = r;
    const int64_t lastRow = static_cast<int64_t>(screenHeight) - 1;
    if (cx + radius < 0 || cx - radius >= screenWidth || cy + radius < 0 || cy - radius > lastRow)
        return false;
    int64_t x = 0, y = radius, d = 3 - 2 * radius;
    // Rows that no pass can produce, so the first pass compares unequal.
    int64_t previousLower = INT64_MIN, previousUpper = INT64_MIN;
    while (x <= y) {
        // This and every later pass draw only on rows cy + x .. cy + y and cy - y .. cy - x,
        // and those ranges only shrink. Once both miss the canvas nothing more can be drawn,
        // which ends a huge radius after about H passes instead of billions.
        const bool lowerMisses = cy + x > lastRow || cy + y < 0;
        const bool upperMisses = cy - x < 0 || cy - y > lastRow;
        if (lowerMisses && upperMisses) break;
        // A row already drawn keeps the span of its first pass, the narrowest one.
        if (cy + y != previousLower) drawSpan(cy + y, cx - x, cx + x);
        if (cy - y != previousUpper) drawSpan(cy - y, cx - x, cx + x);
        if (x != y) drawSpan(cy + x, cx - y, cx + y);
        if (x != y && x != 0) drawSpan(cy - x, cx - y, cx + y);
        previousLower = cy + y;
        previousUpper = cy - y;
        advanceCircle(x, y, d);
    }
    return true;
}

void clearCanvas() {
    if (screenWidth <= 0 || screenHeight <= 0) return;
    const uint64_t words = static_cast<uint64_t>(screenWidth) * static_cast<uint64_t>(screenHeight);
    std::fill(Canvas, Canvas + std::min<uint64_t>(words, kCanvasWords), 0u);
}
