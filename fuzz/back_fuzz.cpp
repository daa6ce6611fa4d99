// Fuzz target for going back in a run's history (interp/history.h): the property of
// tests/shell/back_property.h on a fuzzed program, run length, distance back, checkpoint
// spacing, memory budget and the pieces the first run is handed to the runner in. Every
// instruction is installed with the shell, under SDL's dummy driver; the inputs (mouse, keys,
// answers, the virtual clock) are the property's.
//
// Input layout, read front to back (bytes past the end read as 0):
//   1 byte    grid width - 1, modulo 32
//   2 bytes   N, little-endian, divided by 16 (up to 4095: a pass in debug mode 2 or 3 draws
//             the overlay, which under the sanitizers takes long enough that 65535 of them
//             passed libFuzzer's time limit)
//   2 bytes   K as a fraction of N, in 65536ths
//   1 byte    checkpoint spacing: (b + 1) * 32 passes
//   1 byte    budget: 0 the default, else b MiB (below one checkpoint's size the history
//             keeps one or two)
//   1 byte    pieces: 0 the whole run in one call, else b * 97 passes at a time
//   the rest  the grid, row by row
#include "back_property.h"
#include "fuzz_reader.h"
#include "graphics/graphics_ops.h"
#include "headless.h"
#include "shell/shell_host.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    openHeadlessWindow();
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in{data, size, 0};
    BackCase c;
    c.width = in.byte() % 32u + 1;
    c.steps = in.twoBytes() / 16;
    c.back = c.steps * in.twoBytes() / 65536;
    c.spacing = (uint64_t{in.byte()} + 1) * 32;
    const uint8_t budget = in.byte();
    c.budget = budget == 0 ? kDefaultHistoryBudget : size_t{budget} << 20;
    c.chunk = uint64_t{in.byte()} * 97;
    c.cells.assign(data + in.at, data + size);
    const std::string wrong = checkGoingBack(c);
    if (!wrong.empty()) {
        std::fprintf(stderr, "going back: %s\n", wrong.c_str());
        std::abort();
    }
    return 0;
}
