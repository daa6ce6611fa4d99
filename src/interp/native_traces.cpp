// The native tier's map of compiled runs and the loop that runs them (native_traces.h).
//
// A run is compiled only over cells a decoded block covers, so that the blocks' guard sees
// every write to them; the runs go whenever the blocks do (blockDrops) or anything they were
// compiled for changes. A run's code is entered at its first cell and direction and ends by
// returning here until the loop has found the next run and linked the ending to it.
#include "interp/native_traces.h"

#include <cstdlib>
#include <cstring>

#include "interp/grid_write.h"
#include "interp/native_compile.h"
#include "interp/pass_kinds.h"

namespace {

// A run is compiled the second time it is asked for since the last drop: a program so large that
// the blocks are dropped before it comes round again is left to them, rather than compiled anew
// after every drop.
constexpr uint8_t kAskedBeforeCompiling = 2;
constexpr uint32_t kMaxAsked = 1u << 16;

// Allocated zeroed when the tier first runs, so that it costs nothing until used: the map is
// touched only where runs are, and a process that never runs the tier (korvane-render --check
// under a cap on its data) does not carry its 12 MB.
struct Tier {
    uint16_t entry[4 * kGridSize * kGridSize]; // by cell * 4 + direction: run number + 1
    uint32_t entryLog[kMaxTraces];
    // How often each (cell, direction) without a run was asked for since the last drop, and
    // which were, so that a drop clears only those.
    uint8_t asked[4 * kGridSize * kGridSize];
    uint32_t askedLog[kMaxAsked];
    uint32_t askedCount;
    uint32_t traces;
    uint32_t compiles;
    uint32_t drops;
    // What the runs were compiled for.
    uint32_t iw, ih, kinds, generation, changes, blockDrops;
};
Tier* tierMaps = nullptr;
bool switchRead = false, switchedOff = false;

void dropTraces() {
    Tier& tier = *tierMaps;
    for (uint32_t i = 0; i < tier.traces; i++) tier.entry[tier.entryLog[i]] = 0;
    for (uint32_t i = 0; i < tier.askedCount; i++) tier.asked[tier.askedLog[i]] = 0;
    tier.traces = 0;
    tier.askedCount = 0;
    tier.drops++;
    dropNativeCode();
}

void checkTracesFit() {
    Tier& tier = *tierMaps;
    if (tier.iw == machine.iw && tier.ih == machine.ih && tier.kinds == kindsVersion &&
        tier.generation == gridGeneration && tier.changes == coveredCellChanges &&
        tier.blockDrops == blockDrops)
        return;
    if (tier.traces != 0 || tier.askedCount != 0) dropTraces();
    tier.iw = machine.iw;
    tier.ih = machine.ih;
    tier.kinds = kindsVersion;
    tier.generation = gridGeneration;
    tier.changes = coveredCellChanges;
    tier.blockDrops = blockDrops;
}

constexpr uint32_t kNoTrace = 0xFFFFFFFFu;

// The run at (cell, id), compiled now if it can be; kNoTrace where it cannot.
uint32_t traceAt(uint32_t cell, uint32_t id, const GridShape& g) {
    Tier& tier = *tierMaps;
    const uint32_t key = cell * 4 + id;
    const uint16_t index = tier.entry[key];
    if (index != 0) return index - 1u;
    // Past the log's end nothing more is counted, and nothing more compiled until a drop.
    if (tier.asked[key] == 0) {
        if (tier.askedCount == kMaxAsked) return kNoTrace;
        tier.askedLog[tier.askedCount++] = key;
    }
    if (tier.asked[key] < kAskedBeforeCompiling) tier.asked[key]++;
    if (tier.asked[key] < kAskedBeforeCompiling) return kNoTrace;
    if (tier.traces == kMaxTraces || !nativeCodeHasRoom()) dropTraces();
    if (!compileTrace(tier.traces, cell, id, g)) return kNoTrace;
    tier.entryLog[tier.traces] = key;
    tier.traces++;
    tier.compiles++;
    tier.entry[key] = static_cast<uint16_t>(tier.traces);
    return tier.traces - 1;
}

void handBack(const NativeFrame& f, const BlockRun& r) {
    r.cell = f.cell;
    r.id = f.id;
    r.sp = f.sp;
    r.dc = f.dc;
    r.c = f.c;
    r.left = f.left;
}

} // namespace

bool nativeTierOn() {
    if (!switchRead) {
        switchRead = true;
        const char* value = std::getenv("KORVANE_NATIVE");
        switchedOff =
            value != nullptr && (std::strcmp(value, "0") == 0 || std::strcmp(value, "off") == 0);
    }
    if (switchedOff) return false;
    // Without memory for the maps the tier stays off, and the blocks run everything.
    if (tierMaps == nullptr) tierMaps = static_cast<Tier*>(std::calloc(1, sizeof(Tier)));
    return tierMaps != nullptr && startNativeCode();
}

void setNativeTier(bool on) {
    switchRead = true;
    switchedOff = !on;
}

NativeCounts nativeCounts() {
    if (tierMaps == nullptr) return {0, 0, 0};
    return {tierMaps->traces, tierMaps->compiles, tierMaps->drops};
}

BlockStop runTracesOrBlocks(const BlockRun& r, uint32_t columnEnd, uint32_t lastRow) {
    if (!nativeTierOn()) return runBlocks(r, columnEnd, lastRow);
    checkBlocksFit();
    checkTracesFit();
    const GridShape g = {columnEnd, lastRow, columnEnd / kGridSize, lastRow + 1};
    NativeFrame f = {r.sp, r.left, r.cell, r.id, r.c, exitMiss, r.dc, 0, g.width, g.height};
    uint32_t trace = traceAt(f.cell, f.id, g);
    if (trace == kNoTrace) return runBlocks(r, columnEnd, lastRow);
    for (;;) {
        enterNative(f, traceCode(trace));
        if (f.exit == exitTooLong) break;
        if (f.exit == exitRewritten) { // the write dropped the blocks, and so the runs
            checkBlocksFit();
            checkTracesFit();
        }
        const uint32_t drops = tierMaps->drops;
        trace = traceAt(f.cell, f.id, g);
        if (trace == kNoTrace) {
            handBack(f, r);
            return runBlocks(r, columnEnd, lastRow);
        }
        // A compile that filled the code memory dropped the run whose ending this was.
        if (f.exit == exitMiss && drops == tierMaps->drops) linkTrace(f.end, trace);
    }
    // As runBlocks leaves it: an index moved past the bank inside a run is back in range
    // unless the last pass moved it there.
    if (machine.rp > kRingMask && !movesIndexOut(passKinds[f.c])) machine.rp &= kRingMask;
    handBack(f, r);
    return BlockStop::tooLong;
}
