// The canvas buffer and plotPixel, the one path by which drawing reaches it, and the Pen
// through which the primitives plot with the registers converted once.
//
// plotPixel is split in two: the plain pen (mode 0) costs the coordinate reduction, the
// register reads and one store, and everything that needs the old pixel, the second colour or
// the transparency lives in shadePixel, which mode 0 never enters. All channel arithmetic is
// on unsigned bytes widened to 32 bits, so no sum or product can overflow.
//
// The runs of a Pen are where boxes and discs spend their time: inside the canvas a run
// neither wraps nor meets a pixel twice, so a plain pen fills it as one stretch of stores and
// any other mode shades it pixel by pixel without converting a register again.
#include "graphics/canvas.h"

#include "interp/machine.h"
#include "media/screen.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Aligned to a huge page; see adviseHugePages.
alignas(2 * 1024 * 1024) uint32_t Canvas[kCanvasWords];

namespace {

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
// The bits whose effect depends on the old pixel or on the position. Without them a mode
// draws one colour plainly: the inversion alone changes nothing that is used, the phase alone
// selects no pattern, and bits from 12 up do nothing unless the word is exactly 4096.
constexpr uint32_t kShapeBits = kTransparencyBlend | kMultiplyBlend | kProtectSecond |
                                kOnlyOnSecond | kCheckerboard | kEveryThird | kAlternateRows |
                                kAlternateColumns | kHorizontalGradient | kVerticalGradient;

uint32_t registerColour(uint32_t first) {
    const double* reg = machine.registers;
    return packColour(toByte(reg[first]), toByte(reg[first + 1]), toByte(reg[first + 2]));
}

uint32_t pack(ColourBytes c) {
    return packColour(c.red, c.green, c.blue);
}

uint32_t modeWord() {
    return unsignedMagnitude(toInt32(machine.registers[12]));
}

// Gradient weight 0..256 for the pixel. The quotient is never within a rounding step of the
// next integer for window sizes, so exact integer division gives the truncated
// floating-point quotient.
uint32_t gradientWeight(uint32_t mode, uint64_t col, uint64_t row, uint64_t w, uint64_t h) {
    uint64_t span = w, left = w - col;
    if ((mode & kHorizontalGradient) == 0) {
        span = h;
        left = h - row;
    } else if (mode & kVerticalGradient) {
        span = w + h;
        left = w + h - col - row;
    }
    return static_cast<uint32_t>(left * 256 / span);
}

uint32_t fade(uint32_t pen, uint32_t second, uint32_t u) {
    return (pen * u + second * (255 - u)) / 256;
}

// One channel of the blend selected by mode bits 0 and 1; t is the weight of the old pixel.
uint32_t blend(uint32_t kind, uint32_t pen, uint32_t old, uint32_t t) {
    switch (kind) {
    case kTransparencyBlend: return (pen * (256 - t) + old * t) / 256;
    case kMultiplyBlend: return (pen * old / 256 * (255 - t) + old * t) / 256;
    case kTransparencyBlend | kMultiplyBlend: {
        // The light blend: old + 2 * pen - 256 saturated to a byte before weighting.
        int32_t lit = static_cast<int32_t>(old + 2 * pen) - 256;
        if (lit < 0) lit = 0;
        if (lit > 255) lit = 255;
        return (static_cast<uint32_t>(lit) * (255 - t) + old * t) / 256;
    }
    default: return pen;
    }
}

// True where a set pattern bit puts the old pixel back. For every third point the old pixel
// returns where k equals the phase: with phase 0 only the points with both coordinates
// divisible by 3 are drawn, with phase 1 all the others, as the pattern's name says.
bool patternKeepsOld(uint32_t mode, uint32_t col, uint32_t row) {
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

// Every mode other than 0: the word to store over oldWord at (col, row).
inline uint32_t shade(const Pen& p, uint32_t col, uint32_t row, uint32_t w, uint32_t h,
                      uint32_t oldWord) {
    if (p.mode == kPlainSecondColour) return p.second;
    const uint32_t mode = p.mode;
    ColourBytes pen = unpackColour(p.colour);
    const ColourBytes second = unpackColour(p.second);
    const uint32_t t = p.transparency;
    ColourBytes old = unpackColour(oldWord);
    if (mode & kInvertOld) old = {255 - old.red, 255 - old.green, 255 - old.blue};

    if (mode & (kHorizontalGradient | kVerticalGradient)) {
        // A weight of 256 at the near edge wraps to 0, so that line takes the second colour.
        const uint32_t u = gradientWeight(mode, col, row, w, h) & 0xFFu;
        pen = {fade(pen.red, second.red, u), fade(pen.green, second.green, u),
               fade(pen.blue, second.blue, u)};
    }

    const uint32_t kind = mode & (kTransparencyBlend | kMultiplyBlend);
    ColourBytes out = {blend(kind, pen.red, old.red, t), blend(kind, pen.green, old.green, t),
                       blend(kind, pen.blue, old.blue, t)};

    const bool onSecond =
        old.red == second.red && old.green == second.green && old.blue == second.blue;
    switch (mode & (kProtectSecond | kOnlyOnSecond)) {
    case kProtectSecond:
        if (onSecond) out = old;
        break;
    case kOnlyOnSecond:
        if (!onSecond) out = old;
        break;
    case kProtectSecond | kOnlyOnSecond:
        if (onSecond)
            out = {(out.red + old.red) / 2, (out.green + old.green) / 2, (out.blue + old.blue) / 2};
        break;
    default: break;
    }

    if (patternKeepsOld(mode, col, row)) out = old;
    return pack(out);
}

Pen penWithMode(uint32_t mode) {
    Pen pen;
    pen.mode = mode;
    pen.colour = registerColour(2);
    pen.second = registerColour(8);
    pen.transparency = toByte(machine.registers[11]);
    pen.plain = (mode & kShapeBits) == 0;
    pen.word = mode == kPlainSecondColour ? pen.second : pen.colour;
    return pen;
}

// plotPixel's path for every mode other than 0. Kept out of line so that the plain pen's
// path stays small enough to inline into its callers.
[[gnu::noinline]] uint32_t shadePixel(uint32_t mode, uint32_t col, uint32_t row, uint32_t w,
                                      uint32_t h, uint32_t oldWord) {
    return shade(penWithMode(mode), col, row, w, h, oldWord);
}

// Where plotPixel(x, y) draws: false for a pixel it drops (no canvas, or a window size
// beyond the buffer). Coordinates from the primitives are already inside, so the division is
// usually skipped.
bool locatePixel(int32_t x, int32_t y, uint32_t& col, uint32_t& row, uint64_t& index) {
    if (screenWidth <= 0 || screenHeight <= 0) return false;
    const uint32_t w = static_cast<uint32_t>(screenWidth);
    const uint32_t h = static_cast<uint32_t>(screenHeight);
    col = unsignedMagnitude(x);
    row = unsignedMagnitude(y);
    if (col >= w) col %= w;
    if (row >= h) row %= h;
    index = static_cast<uint64_t>(col) * h + row;
    return index < kCanvasWords;
}

// A line, an outline or a disc row steps a whole column, H words, per pixel, so on 4 KiB
// pages nearly every pixel of such a walk needs an address translation of its own, and the
// redraw's transpose meets the same. Huge pages cut those to a handful. This is a hint given
// once at start-up, before the canvas is first touched; a kernel that declines it changes
// nothing but the speed.
bool adviseHugePages() {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    return madvise(Canvas, sizeof Canvas, MADV_HUGEPAGE) == 0;
#else
    return false;
#endif
}

[[maybe_unused]] const bool canvasOnHugePages = adviseHugePages();

} // namespace

void plotPixel(int32_t x, int32_t y) {
    uint32_t col, row;
    uint64_t index;
    if (!locatePixel(x, y, col, row, index)) return;
    const uint32_t mode = modeWord();
    if (mode == 0) {
        Canvas[index] = registerColour(2);
        return;
    }
    Canvas[index] = shadePixel(mode, col, row, static_cast<uint32_t>(screenWidth),
                               static_cast<uint32_t>(screenHeight), Canvas[index]);
}

Pen takePen() {
    return penWithMode(modeWord());
}

void plotWithPen(const Pen& pen, int32_t x, int32_t y) {
    uint32_t col, row;
    uint64_t index;
    if (!locatePixel(x, y, col, row, index)) return;
    Canvas[index] = pen.plain ? pen.word
                              : shade(pen, col, row, static_cast<uint32_t>(screenWidth),
                                      static_cast<uint32_t>(screenHeight), Canvas[index]);
}

void plotColumnWithPen(const Pen& pen, int32_t x, int32_t y, int32_t count) {
    const int32_t w = screenWidth, h = screenHeight;
    if (count <= 0) return;
    if (x < 0 || x >= w || y < 0 || count > h - y) {
        for (int32_t i = 0; i < count; ++i) plotWithPen(pen, x, y + i);
        return;
    }
    // Inside the canvas the column's pixels are consecutive words; those a window size
    // beyond the buffer would put past its end are dropped, as plotPixel drops them.
    const uint64_t first = static_cast<uint64_t>(x) * static_cast<uint64_t>(h) + y;
    if (first >= kCanvasWords) return;
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(count), kCanvasWords - first);
    uint32_t* const run = Canvas + first;
    if (pen.plain) {
        std::fill(run, run + n, pen.word);
        return;
    }
    const uint32_t col = static_cast<uint32_t>(x), row = static_cast<uint32_t>(y);
    for (uint32_t i = 0; i < n; ++i)
        run[i] =
            shade(pen, col, row + i, static_cast<uint32_t>(w), static_cast<uint32_t>(h), run[i]);
}

void plotRowWithPen(const Pen& pen, int32_t x, int32_t y, int32_t count) {
    const int32_t w = screenWidth, h = screenHeight;
    if (count <= 0) return;
    if (x < 0 || y < 0 || y >= h || count > w - x) {
        for (int32_t i = 0; i < count; ++i) plotWithPen(pen, x + i, y);
        return;
    }
    // A row steps one column, H words, per pixel; the pixels past the buffer's end (only a
    // window size beyond it has them) are the tail of the run.
    const uint64_t stride = static_cast<uint64_t>(h);
    const uint64_t first = static_cast<uint64_t>(x) * stride + y;
    if (first >= kCanvasWords) return;
    const uint64_t n =
        std::min<uint64_t>(static_cast<uint64_t>(count), (kCanvasWords - first - 1) / stride + 1);
    if (pen.plain) {
        for (uint64_t i = 0; i < n; ++i) Canvas[first + i * stride] = pen.word;
        return;
    }
    const uint32_t col = static_cast<uint32_t>(x), row = static_cast<uint32_t>(y);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t& pixel = Canvas[first + i * stride];
        pixel = shade(pen, col + i, row, static_cast<uint32_t>(w), static_cast<uint32_t>(h), pixel);
    }
}
