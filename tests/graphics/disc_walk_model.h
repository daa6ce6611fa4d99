// The disc's walk as its definition gives it, every pass to the end with no early exit:
// plot(x, y) for each point a disc plots, in order. The reference the primitives' fillCircle
// is held to, by the order tests (the points) and the differential tests (the pixels).
#pragma once

#include "media/screen.h"

#include <algorithm>
#include <cstdint>

template <typename Plot> void walkWholeDisc(int64_t xc, int64_t yc, int64_t r, Plot plot) {
    const int64_t w = screenWidth, h = screenHeight;
    if (xc + r < 0 || xc - r >= w || yc + r < 0 || yc - r >= h) return;
    const auto span = [&](int64_t yr, int64_t xa, int64_t xb) {
        int64_t lo = std::min(xa, xb), hi = std::max(xa, xb);
        if (yr < 0 || yr > h - 1 || hi < 0 || lo > w - 1) return;
        for (int64_t x = std::max<int64_t>(lo, 0); x < std::min(hi, w - 1); ++x) plot(x, yr);
    };
    int64_t x = 0, y = r, d = 3 - 2 * r, lower = INT64_MIN, upper = INT64_MIN;
    for (; x <= y; ++x) {
        if (yc + y != lower) span(yc + y, xc - x, xc + x);
        if (yc - y != upper) span(yc - y, xc - x, xc + x);
        if (x != y) span(yc + x, xc - y, xc + y);
        if (x != y && x != 0) span(yc - x, xc - y, xc + y);
        lower = yc + y;
        upper = yc - y;
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            d += 4 * (x - y) + 10;
            --y;
        }
    }
}
