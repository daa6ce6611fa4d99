// draw_bench: plotted pixels per second through plotPixel for the plain pen and for blends,
// a plain store loop writing the same words in the same order as the yardstick of the plain
// pen, and filled and outline circles per second. Prints figures; asserts nothing.
//
//   draw_bench    (a 1600 x 1200 canvas, each figure measured for about half a second)
#include <chrono>
#include <cstdio>

#include "graphics/canvas.h"
#include "graphics/primitives.h"
#include "interp/machine.h"
#include "media/screen.h"

namespace {

constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1200;
// fillBox leaves the far column and row out.
constexpr double kBoxPixels = double(kWidth - 1) * double(kHeight - 1);

// Runs body until about half a second has passed; returns the runs per second.
template <typename Body> double runsPerSecond(Body body) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    long runs = 0;
    double seconds = 0;
    do {
        body(runs);
        ++runs;
        // Keeps the compiler from folding repeated stores of the yardstick loop together.
        asm volatile("" ::: "memory");
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (seconds < 0.5);
    return runs / seconds;
}

double boxPixelsPerSecond(double mode) {
    machine.registers[12] = mode;
    return kBoxPixels * runsPerSecond([](long) { fillBox(0, 0, kWidth, kHeight); });
}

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

template <typename Store> double storeLoopPixelsPerSecond(Store store) {
    const uint32_t word = packColour(toByte(machine.registers[2]), toByte(machine.registers[3]),
                                     toByte(machine.registers[4]));
    return kBoxPixels * runsPerSecond([word, store](long) { store(word); });
}

// Circles at centres spread over the canvas, the same sequence for every radius.
template <typename Draw> double circlesPerSecond(int32_t radius, Draw draw) {
    return runsPerSecond([radius, draw](long run) {
        const uint32_t hash = static_cast<uint32_t>(run) * 2654435761u;
        draw(static_cast<int32_t>(hash % kWidth), static_cast<int32_t>((hash >> 11) % kHeight),
             radius);
    });
}

} // namespace

int main() {
    resetMachine();
    screenWidth = kWidth;
    screenHeight = kHeight;
    machine.registers[11] = 128;

    std::printf("canvas %d x %d, full-canvas box of %.0f pixels\n", kWidth, kHeight, kBoxPixels);
    const double store = storeLoopPixelsPerSecond(storeBox);
    const double scalar = storeLoopPixelsPerSecond(storeBoxScalar);
    const double plain = boxPixelsPerSecond(0);
    std::printf("  plain store loop        %8.1f Mpixels/s\n", store / 1e6);
    std::printf("  scalar store loop       %8.1f Mpixels/s\n", scalar / 1e6);
    std::printf("  box, mode 0             %8.1f Mpixels/s  (%.2f x the store loop's time, %.2f x "
                "the scalar loop's)\n",
                plain / 1e6, store / plain, scalar / plain);
    const struct {
        double mode;
        const char* name;
    } modes[] = {{1, "transparency"},
                 {3, "light"},
                 {1024 + 2, "gradient + multiply"},
                 {8 + 32 + 4, "protect + checker + invert"}};
    for (const auto& m : modes)
        std::printf("  box, mode %-4.0f %-22s %6.1f Mpixels/s\n", m.mode, m.name,
                    boxPixelsPerSecond(m.mode) / 1e6);

    machine.registers[12] = 0;
    for (int32_t r : {10, 100, 500, 2000}) {
        std::printf("  filled circles r %-10d %10.0f /s\n", r, circlesPerSecond(r, fillCircle));
    }
    std::printf("  filled circles r %-10d %10.0f /s\n", INT32_MAX,
                circlesPerSecond(INT32_MAX, fillCircle));
    for (int32_t r : {10, 100})
        std::printf("  outline circles r %-9d %10.0f /s\n", r, circlesPerSecond(r, drawCircle));

    // A pixel sample, so no drawing can be discarded as unused.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kCanvasWords; i += 997) sum += Canvas[i];
    std::printf("checksum %08x\n", sum);
    return 0;
}
