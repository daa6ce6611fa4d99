// Lines, boxes, circle outlines, discs and clearing, all drawn as plotPixel would draw them.
//
// Which pixels a shape plots, in which order and how often, is part of its meaning: blends
// and patterns read the old pixel, so a point plotted twice looks different. Each walk below
// therefore follows its exact sequence; only a disc, whose pixels are each plotted once, may
// be filled in another order. Nothing changes the registers while a shape is drawn, so each
// shape converts the pen once (a Pen) and hands it its points, the columns of a box and the
// rows or columns of a disc as whole runs.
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
void drawSpan(const Pen& pen, int64_t yr, int64_t xa, int64_t xb) {
    int64_t lo = std::min(xa, xb), hi = std::max(xa, xb);
    const int64_t w = screenWidth;
    if (yr < 0 || yr > screenHeight - 1 || hi < 0 || lo > w - 1) return;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, w - 1);
    plotRowWithPen(pen, static_cast<int32_t>(lo), static_cast<int32_t>(yr),
                   static_cast<int32_t>(hi - lo));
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
    const Pen pen = takePen();
    for (int32_t i = 0; i <= n; ++i) {
        plotWithPen(pen, x, y);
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
    // Both corners lie inside the canvas, so by - ay cannot overflow.
    const Pen pen = takePen();
    for (int32_t x = ax; x < bx; ++x) plotColumnWithPen(pen, x, ay, by - ay);
}

bool drawCircle(int32_t xc, int32_t yc, int32_t r) {
    const int64_t cx = xc, cy = yc, radius = r;
    if (cx - radius < 0 || cx + radius >= screenWidth || cy - radius < 0 ||
        cy + radius >= screenHeight)
        return false;
    // The whole outline fits, so the radius is below the canvas size and the walk is short;
    // a negative radius passes the test but ends the walk at once.
    int64_t x = 0, y = radius, d = 3 - 2 * radius;
    const Pen pen = takePen();
    const auto plot = [&pen](int64_t px, int64_t py) {
        plotWithPen(pen, static_cast<int32_t>(px), static_cast<int32_t>(py));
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

namespace {

// Calls span(row, a) for every span the disc around row cy of the given radius draws, in
// drawing order: a span on `row` from cx - a to cx + a, with a >= 0.
template <typename Span> void walkDisc(int64_t cy, int64_t radius, Span span) {
    const int64_t lastRow = static_cast<int64_t>(screenHeight) - 1;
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
        if (cy + y != previousLower) span(cy + y, x);
        if (cy - y != previousUpper) span(cy - y, x);
        if (x != y) span(cy + x, y);
        if (x != y && x != 0) span(cy - x, y);
        previousLower = cy + y;
        previousUpper = cy - y;
        advanceCircle(x, y, d);
    }
}

// Canvas heights up to this have their disc rows tabled on the stack for the column fill.
constexpr int64_t kDiscRows = 2048;
// Below this radius a disc's rows share their cache lines anyway and the table would not pay.
constexpr int64_t kColumnDiscRadius = 16;

// A disc plots each of its pixels once, so with a Pen whose plots may come in any order the
// disc can be filled column by column, in every mode, each column one run of words, instead
// of row by row across the columns. Every span of the disc is centred on cx and clipped the same
// way, so the spans on a row nest and their union is the widest; `reach` tables that half-width for
// every canvas row. Column x then holds the rows whose reach is at least the half-width that
// touches x. When the reaches rise to one peak and fall again, those rows are a single run;
// for any other profile this gives up before drawing, returning false.
bool fillDiscByColumns(const Pen& pen, int64_t cx, int64_t cy, int64_t radius) {
    const int64_t h = screenHeight, w = screenWidth;
    const int64_t top = std::max<int64_t>(cy - radius, 0);
    const int64_t bottom = std::min<int64_t>(cy + radius, h - 1);
    if (h > kDiscRows || radius < kColumnDiscRadius || top > bottom) return false;
    int64_t reach[kDiscRows];
    std::fill(reach + top, reach + bottom + 1, -1);
    walkDisc(cy, radius, [&](int64_t row, int64_t a) {
        if (row >= top && row <= bottom) reach[row] = std::max(reach[row], a);
    });
    const int64_t peak = std::max_element(reach + top, reach + bottom + 1) - reach;
    for (int64_t row = top; row < peak; ++row)
        if (reach[row] > reach[row + 1]) return false;
    for (int64_t row = peak; row < bottom; ++row)
        if (reach[row] < reach[row + 1]) return false;

    // A span from cx - a to cx + a plots cx - a .. cx + a - 1, and never the last column.
    const int64_t widest = reach[peak];
    const int64_t first = std::max<int64_t>(cx - widest, 0);
    const int64_t last = std::min<int64_t>(cx + widest - 1, w - 2);
    for (int64_t x = first; x <= last; ++x) {
        const int64_t need = std::max(x - cx + 1, cx - x);
        if (reach[peak] < need) continue;
        const int64_t* from = std::lower_bound(reach + top, reach + peak, need);
        const int64_t* to = std::lower_bound(std::reverse_iterator(reach + bottom + 1),
                                             std::reverse_iterator(reach + peak), need)
                                .base();
        plotColumnWithPen(pen, static_cast<int32_t>(x), static_cast<int32_t>(from - reach),
                          static_cast<int32_t>(to - from));
    }
    return true;
}

} // namespace

bool fillCircle(int32_t xc, int32_t yc, int32_t r) {
    const int64_t cx = xc, cy = yc, radius = r;
    if (cx + radius < 0 || cx - radius >= screenWidth || cy + radius < 0 ||
        cy - radius >= screenHeight)
        return false;
    const Pen pen = takePen();
    if (pen.anyOrder && fillDiscByColumns(pen, cx, cy, radius)) return true;
    walkDisc(cy, radius,
             [&pen, cx](int64_t row, int64_t a) { drawSpan(pen, row, cx - a, cx + a); });
    return true;
}

void clearCanvas() {
    if (screenWidth <= 0 || screenHeight <= 0) return;
    const uint64_t words = static_cast<uint64_t>(screenWidth) * static_cast<uint64_t>(screenHeight);
    std::fill(Canvas, Canvas + std::min<uint64_t>(words, kCanvasWords), 0u);
    noteWholeCanvasChanged();
}
