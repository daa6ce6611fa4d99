// The drawing mode (register 12): its bits and the rules of each, and shadeWord, which applies
// them to one pixel. plotPixel and the Pen's single points use shadeWord; the run shading of
// pen_runs.cpp computes the same rules four pixels at a time and falls back on shadeWord.
//
// All channel arithmetic is on bytes widened to unsigned integers, and every sum and product
// below is at most 65280, so none can overflow, and 16-bit vector lanes hold them exactly.
#pragma once

#include "graphics/canvas.h"

#include <cstdint>

namespace drawing_mode {

constexpr uint32_t kTransparencyBlend = 1;
constexpr uint32_t kMultiplyBlend = 2;
constexpr uint32_t kInvertOld = 4;
constexpr uint32_t kProtectSecond = 8;
constexpr uint32_t kOnlyOnSecond = 16;
constexpr uint32_t kCheckerboard = 32;
constexpr uint32_t kEveryThird = 64;
constexpr uint32_t kAlternateRows = 128;
constexpr uint32_t kAlternateColumns = 256;
constexpr uint32_t kPatternPhase = 512;
constexpr uint32_t kHorizontalGradient = 1024;
constexpr uint32_t kVerticalGradient = 2048;
constexpr uint32_t kPlainSecondColour = 4096;

constexpr uint32_t kBlends = kTransparencyBlend | kMultiplyBlend;
constexpr uint32_t kSecondColourTests = kProtectSecond | kOnlyOnSecond;
constexpr uint32_t kPatterns = kCheckerboard | kEveryThird | kAlternateRows | kAlternateColumns;
constexpr uint32_t kGradients = kHorizontalGradient | kVerticalGradient;
// The bits whose effect depends on the old pixel or on the position. Without them a mode
// draws one colour plainly: the inversion alone changes nothing that is used, the phase alone
// selects no pattern, and bits from 12 up do nothing unless the word is exactly 4096.
constexpr uint32_t kShapeBits = kBlends | kSecondColourTests | kPatterns | kGradients;

// The span a gradient is measured over and the pixel's distance from its far end: the width
// and the column (horizontal), the height and the row (vertical), or their sums (diagonal).
inline void gradientAxis(uint32_t mode, uint64_t col, uint64_t row, uint64_t w, uint64_t h,
                         uint64_t& span, uint64_t& left) {
    span = w;
    left = w - col;
    if ((mode & kHorizontalGradient) == 0) {
        span = h;
        left = h - row;
    } else if (mode & kVerticalGradient) {
        span = w + h;
        left = w + h - col - row;
    }
}

// The gradient's u for a pixel at `left` from the far end of `span`: the weight
// trunc(left * 256 / span), 0..256, reduced to its low 8 bits, so the near edge, where the
// weight is 256, takes the second colour. The quotient is never within a rounding step of the
// next integer for these sizes, so exact integer division gives the truncated floating-point
// quotient.
inline uint32_t gradientByte(uint64_t left, uint64_t span) {
    return static_cast<uint32_t>(left * 256 / span) & 0xFFu;
}

// True where a set pattern bit puts the old pixel back. For every third point the old pixel
// returns where k equals the phase: with phase 0 only the points with both coordinates
// divisible by 3 are drawn, with phase 1 all the others, as the pattern's name says.
inline bool patternKeepsOld(uint32_t mode, uint32_t col, uint32_t row) {
    const uint32_t phase = (mode & kPatternPhase) ? 1 : 0;
    if ((mode & kCheckerboard) && ((col + row) & 1) == phase) return true;
    if (mode & kEveryThird) {
        const uint32_t k = (col % 3 == 0 && row % 3 == 0) ? 1 : 0;
        if (k == phase) return true;
    }
    if ((mode & kAlternateRows) && (row & 1) == phase) return true;
    if ((mode & kAlternateColumns) && (col & 1) == phase) return true;
    return false;
}

// (a * wa + b * wb) / 256 for one channel, where the weights never sum past 256.
inline uint32_t weighted(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb) {
    return (a * wa + b * wb) / 256;
}

// The gradient blend of the pen colour into the second colour with u (0..255).
inline uint32_t fadeChannel(uint32_t pen, uint32_t second, uint32_t u) {
    return weighted(pen, u, second, 255 - u);
}

// The blends of mode bits 0 and 1 for one channel; t is the weight of the old pixel, and the
// other weight is 256 - t for the plain blend and 255 - t for the other two.
inline uint32_t blendChannel(uint32_t kind, uint32_t pen, uint32_t old, uint32_t t) {
    switch (kind) {
    case kTransparencyBlend: return weighted(pen, 256 - t, old, t);
    case kMultiplyBlend: return weighted(pen * old / 256, 255 - t, old, t);
    case kBlends: {
        // The light blend: old + 2 * pen - 256 saturated to 0..255 before weighting.
        const uint32_t sum = old + 2 * pen;
        const uint32_t lit = sum < 256 ? 0 : sum > 511 ? 255 : sum - 256;
        return weighted(lit, 255 - t, old, t);
    }
    default: return pen;
    }
}

// The old pixel as every later step sees it: its three colour bytes, complemented when mode
// bit 2 is set.
inline uint32_t oldPixel(uint32_t mode, uint32_t word) {
    return (word & 0xFFFFFFu) ^ ((mode & kInvertOld) ? 0xFFFFFFu : 0u);
}

// Applies rule(a, b) to each channel of two packed pixels.
template <typename Rule> uint32_t eachChannel(uint32_t a, uint32_t b, Rule rule) {
    const uint32_t red = rule((a >> 16) & 0xFFu, (b >> 16) & 0xFFu);
    const uint32_t green = rule((a >> 8) & 0xFFu, (b >> 8) & 0xFFu);
    const uint32_t blue = rule(a & 0xFFu, b & 0xFFu);
    return (red & 0xFFu) << 16 | (green & 0xFFu) << 8 | (blue & 0xFFu);
}

inline uint32_t fadePixel(uint32_t pen, uint32_t second, uint32_t u) {
    return eachChannel(pen, second, [u](uint32_t n, uint32_t s) { return fadeChannel(n, s, u); });
}

inline uint32_t blendPixel(uint32_t kind, uint32_t pen, uint32_t old, uint32_t t) {
    return eachChannel(pen, old,
                       [kind, t](uint32_t n, uint32_t o) { return blendChannel(kind, n, o, t); });
}

// The colour-2 tests of mode bits 3 and 4 as masks of all ones or zero, so that they apply to
// a pixel, or to a run of them, without a branch.
struct SecondColourTest {
    uint32_t second;
    uint32_t protect; // the old pixel stays where it is the second colour
    uint32_t only;    // the old pixel stays where it is not
    uint32_t half;    // where it is, the result is half-way between the two
};

inline SecondColourTest secondColourTest(uint32_t mode, uint32_t second) {
    const uint32_t tests = mode & kSecondColourTests;
    return {second, tests == kProtectSecond ? ~0u : 0u, tests == kOnlyOnSecond ? ~0u : 0u,
            tests == kSecondColourTests ? ~0u : 0u};
}

// (a + b) / 2 in each channel of two packed pixels at once: the shared bits plus half of the
// differing ones, with the bit that would cross into the next channel masked off first.
inline uint32_t halfWay(uint32_t a, uint32_t b) {
    return (a & b) + (((a ^ b) & 0xFEFEFEu) >> 1);
}

// The last steps after the blend: the colour-2 test, then the old pixel put back wherever a
// pattern says so (`patternBack` all ones) or the test does. `old` is the old pixel as
// oldPixel gives it, so equal words mean equal channels.
inline uint32_t finishPixel(uint32_t out, uint32_t old, uint32_t patternBack,
                            const SecondColourTest& test) {
    const uint32_t same = old == test.second ? ~0u : 0u;
    const uint32_t half = same & test.half;
    out = (halfWay(out, old) & half) | (out & ~half);
    const uint32_t back = patternBack | (same & test.protect) | (~same & test.only);
    return (old & back) | (out & ~back);
}

// Every mode other than 0: the word plotPixel stores over oldWord at (col, row) of a w x h
// canvas with the Pen's registers.
inline uint32_t shadeWord(const Pen& p, uint32_t col, uint32_t row, uint32_t w, uint32_t h,
                          uint32_t oldWord) {
    if (p.mode == kPlainSecondColour) return p.second;
    const uint32_t mode = p.mode;
    const uint32_t old = oldPixel(mode, oldWord);
    uint32_t pen = p.colour;
    if (mode & kGradients) {
        uint64_t span, left;
        gradientAxis(mode, col, row, w, h, span, left);
        pen = fadePixel(pen, p.second, gradientByte(left, span));
    }
    const uint32_t out = blendPixel(mode & kBlends, pen, old, p.transparency);
    return finishPixel(out, old, patternKeepsOld(mode, col, row) ? ~0u : 0u,
                       secondColourTest(mode, p.second));
}

} // namespace drawing_mode
