// draw_bench: drawing figures on a 1600 x 1200 canvas. Boxes over the whole canvas in several
// modes beside a plain store loop writing the same words in the same order, discs and circle
// outlines, clipped lines, canvas characters, and presenting the canvas to the window
// (SDL's dummy driver unless SDL_VIDEODRIVER says otherwise). Prints figures; asserts nothing.
//
//   draw_bench        the primitives, canvas text and presentation called directly
//   draw_ops_bench    the same figures through the instructions B, F, L, r and R, called from
//                     the dispatch table with their operands in the registers
//
// Either takes the names of the figures to print (boxes, discs, lines, text, redraw); without
// any it prints them all.
//
// Each figure is the median of five samples of about a fifth of a second; the machines this
// runs on are shared, so read the ratios rather than the absolute rates.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "graphics/canvas.h"
#include "graphics/canvas_text.h"
#include "graphics/primitives.h"
#include "interp/machine.h"
#include "media/screen.h"
#include "media/screen_state.h"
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

// The store loop's rate in pixels per second, the yardstick of every pixel figure.
double storeRate = 0;

// Prints a pixel rate with its ratio to the store loop's (above 1 is faster).
void pixelFigure(const char* label, double pixelsPerSecond, const char* note = "") {
    std::printf("  %-40s %9.1f Mpixels/s  %5.2f x the store loop%s\n", label, pixelsPerSecond / 1e6,
                pixelsPerSecond / storeRate, note);
}

void boxFigures(bool withModes) {
    std::printf("canvas %d x %d (%s), full-canvas box of %.0f pixels\n", kWidth, kHeight, kVia,
                kBoxPixels);
    machine.registers[12] = 0;
    const uint32_t word = penWord();
    double plain;
    alternatingRates([word](long) { storeBox(word); }, [](long) { box(0, 0, kWidth, kHeight); },
                     storeRate, plain);
    storeRate *= kBoxPixels;
    pixelFigure("plain store loop", storeRate);
    pixelFigure("scalar store loop",
                kBoxPixels * runsPerSecond([word](long) { storeBoxScalar(word); }));
    pixelFigure("box, mode 0", kBoxPixels * plain);
    if (!withModes) return;
    // Each mode's box is sampled in turn with the store loop, so its ratio compares the two on
    // the same machine at the same time.
    const struct {
        double mode;
        const char* name;
    } modes[] = {{1, "transparency"},
                 {2, "multiply"},
                 {3, "light"},
                 {5, "transparency + invert"},
                 {8, "protect colour 2"},
                 {16, "only on colour 2"},
                 {24, "half over colour 2"},
                 {32, "checkerboard"},
                 {64 + 512, "every third point, phase 1"},
                 {128, "alternate rows"},
                 {256, "alternate columns"},
                 {1024, "horizontal gradient"},
                 {2048 + 1, "vertical gradient + transparency"},
                 {3072, "diagonal gradient"},
                 {1024 + 2, "gradient + multiply"},
                 {8 + 32 + 4, "protect + checker + invert"},
                 {4096, "second colour"}};
    for (const auto& m : modes) {
        machine.registers[12] = m.mode;
        double store, shaded;
        alternatingRates([word](long) { storeBox(word); }, [](long) { box(0, 0, kWidth, kHeight); },
                         store, shaded);
        char label[64];
        std::snprintf(label, sizeof label, "box, mode %-4.0f %s", m.mode, m.name);
        std::printf("  %-40s %9.1f Mpixels/s  %5.2f x the store loop\n", label,
                    kBoxPixels * shaded / 1e6, shaded / store);
    }
    machine.registers[12] = 0;
}

// Discs and outlines: shapes per second, and for discs the pixels a disc of radius r covers
// when it lies inside the canvas (about pi r^2).
void discFigure(int32_t r, double mode) {
    machine.registers[12] = mode;
    const double rate = runsPerSecond([r](long run) { disc(spreadX(run), spreadY(run), r); });
    char label[64];
    std::snprintf(label, sizeof label, "discs r %d, mode %.0f, %.0f /s, at pi r^2", r, mode, rate);
    pixelFigure(label, rate * 3.14159265 * r * r);
    machine.registers[12] = 0;
}

void circleFigures() {
    for (int32_t r : {10, 100, 500, 2000}) discFigure(r, 0);
    for (double mode : {1, 44}) discFigure(500, mode);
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
    char label[64];
    std::snprintf(label, sizeof label, "lines, %.0f /s of %.0f pixels", rate * kLines,
                  pixels / kLines);
    pixelFigure(label, rate * pixels);
}

void textFigures() {
    machine.registers[0] = 0;
    machine.registers[1] = 0;
    const double rate = runsPerSecond([](long run) {
        for (uint32_t c = 0; c < 256; ++c) character(static_cast<uint32_t>(run) + c);
    });
    std::printf("  canvas characters      %12.0f /s\n", rate * 256);
}

// The yardstick of the redraw: a plain copy of the canvas's W x H words into the window's
// pixels, row after row where the rows are wider than the canvas's.
void copyCanvas() {
    const SurfacePixels surface = lockSurface();
    const size_t words = static_cast<size_t>(kWidth) * kHeight;
    if (surface.pitchWords == kWidth) {
        std::memcpy(surface.pixels, Canvas, words * sizeof(uint32_t));
    } else {
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(surface.pixels + static_cast<size_t>(y) * surface.pitchWords,
                        Canvas + static_cast<size_t>(y) * kWidth, kWidth * sizeof(uint32_t));
    }
    unlockSurface();
}

void presentFigures() {
    // The benchmark never shows a window unless asked to.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setupScreen(kWidth, kHeight, kWindowCaption);
    // Words in every page of the canvas: pages never written all read one shared page of zeros,
    // which would make reading the canvas look cheaper than it is.
    for (uint32_t i = 0; i < kCanvasWords; ++i) Canvas[i] = (i * 2654435761u) & 0xFFFFFFu;
    double copy, rate;
    alternatingRates([](long) { copyCanvas(); }, [](long) { redraw(); }, copy, rate);
    std::printf("  plain copy of the canvas %12.1f frames/s  (%.1f MB each)\n", copy,
                kWidth * kHeight * 4 / 1e6);
    const bool wide = allowWideTransposes(true);
    std::printf("  redraw %d x %d       %12.1f frames/s  %5.2f x the plain copy (%s)\n", kWidth,
                kHeight, rate, rate / copy, wide ? "AVX2 8 x 8 blocks" : "4 x 4 blocks");
    // Where the processor has AVX2, the 4 x 4 blocks every other x86 processor takes.
    if (!wide) return;
    allowWideTransposes(false);
    alternatingRates([](long) { copyCanvas(); }, [](long) { redraw(); }, copy, rate);
    allowWideTransposes(true);
    std::printf("  redraw, 4 x 4 blocks only %11.1f frames/s  %5.2f x the plain copy\n", rate,
                rate / copy);
}

} // namespace

int main(int argc, char** argv) {
    resetMachine();
#ifdef KORVANE_BENCH_INSTRUCTIONS
    installGraphicsInstructions();
#endif
    // The window comes last; until then the canvas is used at the size set here.
    screenWidth = kWidth;
    screenHeight = kHeight;
    machine.registers[11] = 128;
    machine.registers[8] = 40;

    // Figures named on the command line, or all of them.
    const auto wanted = [argc, argv](const char* name) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], name) == 0) return true;
        return false;
    };
    // The box figures measure the store loop that the other pixel figures are compared with.
    if (wanted("boxes") || wanted("discs") || wanted("lines")) boxFigures(wanted("boxes"));
    if (wanted("discs")) circleFigures();
    if (wanted("lines")) lineFigures();
    if (wanted("text")) textFigures();
    if (wanted("redraw")) presentFigures();

    // A pixel sample, so no drawing can be discarded as unused.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kCanvasWords; i += 997) sum += Canvas[i];
    std::printf("checksum %08x\n", sum);
    return 0;
}
