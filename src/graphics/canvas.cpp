// The canvas buffer and plotPixel, the one path by which drawing reaches it, and the Pen
// through which the primitives plot with the registers converted once.
//
// plotPixel is split in two: the plain pen (mode 0) costs the coordinate reduction, the
// register reads and one store, and everything that needs the old pixel, the second colour or
// the transparency lives in shadePixel, which mode 0 never enters. The rules of the modes are
// those of drawing_mode.h.
//
// The runs of a Pen are where boxes and discs spend their time: inside the canvas a run
// neither wraps nor meets a pixel twice, so a plain pen fills it as one stretch of stores and
// any other mode shades it as a whole (pen_runs.cpp).
#include "graphics/canvas.h"

#include "graphics/drawing_mode.h"
#include "graphics/pen_runs.h"
#include "interp/machine.h"
#include "media/screen.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Aligned to a huge page; see adviseHugePages.
alignas(2 * 1024 * 1024) uint32_t Canvas[kCanvasWords];

namespace {

using namespace drawing_mode;

constexpr CanvasChanges kNoChanges{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
constexpr CanvasChanges kWholeCanvas{0, 0, INT32_MAX, INT32_MAX};

// Starts as the whole canvas: nothing has been shown yet.
CanvasChanges changes = kWholeCanvas;

// Widens the changes by columns x .. x + width - 1 and rows y .. y + height - 1, all inside the
// window.
void noteChanged(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    changes.x0 = std::min(changes.x0, static_cast<int32_t>(x));
    changes.y0 = std::min(changes.y0, static_cast<int32_t>(y));
    changes.x1 = std::max(changes.x1, static_cast<int32_t>(x + width));
    changes.y1 = std::max(changes.y1, static_cast<int32_t>(y + height));
}

uint32_t registerColour(uint32_t first) {
    const double* reg = machine.registers;
    return packColour(toByte(reg[first]), toByte(reg[first + 1]), toByte(reg[first + 2]));
}

uint32_t modeWord() {
    return unsignedMagnitude(toInt32(machine.registers[12]));
}

Pen penWithMode(uint32_t mode) {
    Pen pen;
    pen.mode = mode;
    pen.colour = registerColour(2);
    pen.second = registerColour(8);
    pen.transparency = toByte(machine.registers[11]);
    pen.plain = (mode & kShapeBits) == 0;
    pen.word = mode == kPlainSecondColour ? pen.second : pen.colour;
    pen.anyOrder = true;
    return pen;
}

// plotPixel's path for every mode other than 0. Kept out of line so that the plain pen's
// path stays small enough to inline into its callers.
[[gnu::noinline]] uint32_t shadePixel(uint32_t mode, uint32_t col, uint32_t row, uint32_t w,
                                      uint32_t h, uint32_t oldWord) {
    return shadeWord(penWithMode(mode), col, row, w, h, oldWord);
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

CanvasChanges takeCanvasChanges() {
    const CanvasChanges taken = changes;
    changes = kNoChanges;
    return taken;
}

void noteWholeCanvasChanged() {
    changes = kWholeCanvas;
}

void plotPixel(int32_t x, int32_t y) {
    uint32_t col, row;
    uint64_t index;
    if (!locatePixel(x, y, col, row, index)) return;
    noteChanged(col, row, 1, 1);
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
    noteChanged(col, row, 1, 1);
    Canvas[index] = pen.plain ? pen.word
                              : shadeWord(pen, col, row, static_cast<uint32_t>(screenWidth),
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
    noteChanged(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 1, static_cast<uint32_t>(n));
    uint32_t* const run = Canvas + first;
    if (pen.plain) {
        std::fill(run, run + n, pen.word);
        return;
    }
    shadeRun(pen, run, 1, true, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
             static_cast<uint32_t>(n), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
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
    noteChanged(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(n), 1);
    shadeRun(pen, Canvas + first, stride, false, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
             static_cast<uint32_t>(n), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}
