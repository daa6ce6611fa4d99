// draw_bench: drawing figures on a 1600 x 1200 canvas. Boxes over the whole canvas in several
// modes beside a plain store loop writing the same words in the same order, discs and circle
// outlines, clipped lines, canvas characters, and presenting the canvas to the window
// (SDL's dummy driver unless SDL_VIDEODRIVER says otherwise). Prints figures; asserts nothing.
//
//   draw_bench        the primitives, canvas text and presentation called directly
//   draw_ops_bench    the same figures through the instructions B, F, L, r and R, called from
//                     the dispatch table with their operands in the registers
//
// Each figure is the median of five samples of about a fifth of a second; the machines this
// runs on are shared, so read the ratios rather than the absolute rates.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "graphics/canvas.h"
#include "graphics/canvas_text.h"
#include "graphics/primitives.h"
#include "interp/machine.h"
#include "media/screen.h"
#include "media/window.h"

#ifdef KORVANE_BENCH_INSTRUCTIONS
#include "graphics/graphics_ops.h"
#include "interp/instruction_table.h"
#endif

namespace {

constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1200;
// fillBox leaves the far column and row out.
constexpr double kBoxPixels = double(kWidth - 1) * double(kHeight - 1);
constexpr int kSamples = 5;

// Runs body(run) until about a fifth of a second has passed; returns runs per second.
template <typename Body> double sampleRate(Body& body) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    long runs = 0;
    double seconds = 0;
    do {
        body(runs);
        ++runs;
        // Keeps the compiler from folding repeated stores of the store loop together.
        asm volatile("" ::: "memory");
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 0.2);
    return runs / seconds;
}

// The median of kSamples samples, after one unmeasured run.
template <typename Body> double runsPerSecond(Body body) {
    body(0);
    double rates[kSamples];
    for (double& r : rates) r = sampleRate(body);
    std::sort(rates, rates + kSamples);
    return rates[kSamples / 2];
}

// The median of alternating samples of two bodies, so both see the same machine.
template <typename A, typename B> void alternatingRates(A a, B b, double& rateA, double& rateB) {
    a(0);
    b(0);
    double ra[kSamples], rb[kSamples];
    for (int i = 0; i < kSamples; ++i) {
        ra[i] = sampleRate(a);
        rb[i] = sampleRate(b);
    }
    std::sort(ra, ra + kSamples);
    std::sort(rb, rb + kSamples);
    rateA = ra[kSamples / 2];
    rateB = rb[kSamples / 2];
}

uint32_t penWord() {
    return packColour(toByte(machine.registers[2]), toByte(machine.registers[3]),
                      toByte(machine.registers[4]));
}

// What a mode-0 box over the whole canvas stores, as a plain loop.
void storeBox(uint32_t word) {
    for (int32_t x = 0; x < kWidth - 1; ++x)
        for (int32_t y = 0; y < kHeight - 1; ++y) Canvas[x * kHeight + y] = word;
}

// The same loop kept to one word per store, for the cost of a store without the vectoriser.
#if defined(__clang__)
void storeBoxScalar(uint32_t word) {
    for (int32_t x = 0; x < kWidth - 1; ++x) {
#pragma clang loop vectorize(disable) interleave(disable)
        for (int32_t y = 0; y < kHeight - 1; ++y) Canvas[x * kHeight + y] = word;
    }
}
#else
[[gnu::optimize("no-tree-vectorize")]] void storeBoxScalar(uint32_t word) {
    for (int32_t x = 0; x < kWidth - 1; ++x)
        for (int32_t y = 0; y < kHeight - 1; ++y) Canvas[x * kHeight + y] = word;
}
#endif

// Centres spread over the canvas, the same sequence for every figure.
int32_t spreadX(long run) {
    return static_cast<int32_t>(static_cast<uint32_t>(run) * 2654435761u % kWidth);
}
int32_t spreadY(long run) {
    return static_cast<int32_t>((static_cast<uint32_t>(run) * 2654435761u >> 11) % kHeight);
}

// The drawing operations measured, either called directly or as instructions.
#ifdef KORVANE_BENCH_INSTRUCTIONS
constexpr const char* kVia = "instruction";

void execute(char c) {
    plainTable[static_cast<uint8_t>(c) - kPlainFirst]();
}
void setPoints(double x1, double y1, double x2, double y2) {
    machine.registers[0] = x1;
    machine.registers[1] = y1;
    machine.registers[6] = x2;
    machine.registers[7] = y2;
}
void box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    setPoints(x1, y1, x2, y2);
    execute('B');
}
void disc(int32_t x, int32_t y, int32_t r) {
    setPoints(x, y, 0, 0);
    machine.registers[5] = r;
    execute('F');
}
void outline(int32_t x, int32_t y, int32_t r) {
    setPoints(x, y, 0, 0);
    machine.registers[5] = r;
    execute('C');
}
void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    setPoints(x1, y1, x2, y2);
    execute('L');
}
// The character instruction moves the cursor in registers 0 and 1 itself.
void character(uint32_t c) {
    push(c);
    execute('r');
}
void redraw() {
    execute('R');
}
#else
constexpr const char* kVia = "direct";

void box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    fillBox(x1, y1, x2, y2);
}
void disc(int32_t x, int32_t y, int32_t r) {
    fillCircle(x, y, r);
}
void outline(int32_t x, int32_t y, int32_t r) {
    drawCircle(x, y, r);
}
// The line instruction's path: clip, then walk.
void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t a, b, c, d;
    if (clipSegment(x1, y1, x2, y2, a, b, c, d)) drawLine(a, b, c, d);
}
void character(uint32_t c) {
    drawCursorCharacter(c);
}
void redraw() {
    presentCanvas(Canvas);
    updateDisplay();
}
#endif

double boxPixelsPerSecond(double mode) {
    machine.registers[12] = mode;
    return kBoxPixels * runsPerSecond([](long) { box(0, 0, kWidth, kHeight); });
}

void boxFigures() {
    std::printf("canvas %d x %d (%s), full-canvas box of %.0f pixels\n", kWidth, kHeight, kVia,
                kBoxPixels);
    machine.registers[12] = 0;
    const uint32_t word = penWord();
    double store, plain;
    alternatingRates([word](long) { storeBox(word); }, [](long) { box(0, 0, kWidth, kHeight); },
                     store, plain);
    store *= kBoxPixels;
    plain *= kBoxPixels;
    const double scalar = kBoxPixels * runsPerSecond([word](long) { storeBoxScalar(word); });
    std::printf("  plain store loop             %8.1f Mpixels/s\n", store / 1e6);
    std::printf("  scalar store loop            %8.1f Mpixels/s\n", scalar / 1e6);
    std::printf("  box, mode 0                  %8.1f Mpixels/s  (%.2f x the store loop's time, "
                "%.2f x the scalar loop's)\n",
                plain / 1e6, store / plain, scalar / plain);
    const struct {
        double mode;
        const char* name;
    } modes[] = {{1, "transparency"},
                 {3, "light"},
                 {1024 + 2, "gradient + multiply"},
                 {8 + 32 + 4, "protect + checker + invert"},
                 {4096, "second colour"}};
    for (const auto& m : modes)
        std::printf("  box, mode %-4.0f %-26s %6.1f Mpixels/s\n", m.mode, m.name,
                    boxPixelsPerSecond(m.mode) / 1e6);
    machine.registers[12] = 0;
}

// Discs and outlines: shapes per second, and for discs the pixels a disc of radius r covers
// when it lies inside the canvas (about pi r^2).
void circleFigures() {
    for (int32_t r : {10, 100, 500, 2000}) {
        const double rate = runsPerSecond([r](long run) { disc(spreadX(run), spreadY(run), r); });
        std::printf("  discs r %-10d %12.0f /s  (%.1f Mpixels/s at pi r^2)\n", r, rate,
                    rate * 3.14159265 * r * r / 1e6);
    }
    std::printf("  discs r %-10d %12.0f /s\n", INT32_MAX,
                runsPerSecond([](long run) { disc(spreadX(run), spreadY(run), INT32_MAX); }));
    for (int32_t r : {10, 100})
        std::printf("  circle outlines r %-9d %10.0f /s\n", r,
                    runsPerSecond([r](long run) { outline(spreadX(run), spreadY(run), r); }));
}

// Lines between spread points, each reaching a little past the canvas so the clipping works.
void lineFigures() {
    constexpr int kLines = 1024;
    static int32_t ends[kLines][4];
    double pixels = 0;
    for (int i = 0; i < kLines; ++i) {
        ends[i][0] = spreadX(i) - 50;
        ends[i][1] = spreadY(i);
        ends[i][2] = spreadX(i * 7 + 3) + 50;
        ends[i][3] = spreadY(i * 7 + 3);
        int32_t a, b, c, d;
        if (clipSegment(ends[i][0], ends[i][1], ends[i][2], ends[i][3], a, b, c, d))
            pixels += std::max(std::abs(c - a), std::abs(d - b)) + 1;
    }
    const double rate = runsPerSecond([](long) {
        for (const auto& e : ends) line(e[0], e[1], e[2], e[3]);
    });
    std::printf("  lines                  %12.0f /s  (%.1f Mpixels/s, %.0f pixels a line)\n",
                rate * kLines, rate * pixels / 1e6, pixels / kLines);
}

void textFigures() {
    machine.registers[0] = 0;
    machine.registers[1] = 0;
    const double rate = runsPerSecond([](long run) {
        for (uint32_t c = 0; c < 256; ++c) character(static_cast<uint32_t>(run) + c);
    });
    std::printf("  canvas characters      %12.0f /s\n", rate * 256);
}

void presentFigures() {
    // The benchmark never shows a window unless asked to.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setupScreen(kWidth, kHeight, kWindowCaption);
    const double rate = runsPerSecond([](long) { redraw(); });
    std::printf("  redraw %d x %d     %12.1f frames/s  (%.1f Mpixels/s)\n", kWidth, kHeight, rate,
                rate * kWidth * kHeight / 1e6);
}

} // namespace

int main() {
    resetMachine();
#ifdef KORVANE_BENCH_INSTRUCTIONS
    installGraphicsInstructions();
#endif
    // The window comes last; until then the canvas is used at the size set here.
    screenWidth = kWidth;
    screenHeight = kHeight;
    machine.registers[11] = 128;
    machine.registers[8] = 40;

    boxFigures();
    circleFigures();
    lineFigures();
    textFigures();
    presentFigures();

    // A pixel sample, so no drawing can be discarded as unused.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kCanvasWords; i += 997) sum += Canvas[i];
    std::printf("checksum %08x\n", sum);
    return 0;
}
