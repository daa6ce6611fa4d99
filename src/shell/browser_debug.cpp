// What the page's debugger reads and sets in the browser build: small accessors over the one
// machine record, exported to the page's JavaScript, so the panel shows the machine that runs
// and never a copy of it, and the run controls the browser entry point obeys.
//
// The items are numbered by three lists below, and the page learns the numbers from the names
// the lists also give (browserItemNames), so the two sides cannot drift apart. The run's watch
// (the 64-bit instruction total and the first end instruction) is taken at every host poll and
// every hand-back to the page, the only times the page can look.
#include "interp/breakpoints.h"
#include "interp/grid_write.h"
#include "interp/history.h"
#include "interp/machine.h"
#include "media/browser.h"
#include "media/events.h"
#include "shell/browser_run.h"
#include "shell/loader.h"

#include <emscripten.h>

// The machine items the panel shows: name and value.
#define KV_BROWSER_MACHINE_ITEMS(X)                                                                \
    X(ix, machine.ix)                                                                              \
    X(iy, machine.iy)                                                                              \
    X(id, machine.id)                                                                              \
    X(sp, machine.sp)                                                                              \
    X(rp, machine.rp)                                                                              \
    X(ticks, machine.ticks)                                                                        \
    X(iw, machine.iw)                                                                              \
    X(ih, machine.ih)                                                                              \
    X(im, machine.im)                                                                              \
    X(dc, machine.dc)                                                                              \
    X(instr, machine.instr)                                                                        \
    X(debugMode, machine.debugMode)

// The run controls the page sets.
#define KV_BROWSER_CONTROLS(X)                                                                     \
    X(pause)                                                                                       \
    X(resume)                                                                                      \
    X(step)                                                                                        \
    X(stepToR)                                                                                     \
    X(perFrame)                                                                                    \
    X(stopAt)                                                                                      \
    X(runTo)                                                                                       \
    X(breakpoint)                                                                                  \
    X(history)                                                                                     \
    X(back)                                                                                        \
    X(seek)                                                                                        \
    X(backToRedraw)                                                                                \
    X(backToBreakpoint)

// What the page reads of the run: name and value.
#define KV_BROWSER_RUN_ITEMS(X)                                                                    \
    X(paused, browserRun.paused && !browserRun.stepAsked ? 1 : 0)                                  \
    X(atLimit, browserRun.atLimit ? 1 : 0)                                                         \
    X(executed, static_cast<double>(browserRun.executed))                                          \
    X(instructions, static_cast<double>(watch.instructions))                                       \
    X(wait, static_cast<double>(currentWait()))                                                    \
    X(atEnd, watch.atEnd ? 1 : 0)                                                                  \
    X(endX, watch.endX)                                                                            \
    X(endY, watch.endY)                                                                            \
    X(endInstructions, static_cast<double>(watch.endInstructions))                                 \
    X(endMs, watch.endMs)                                                                          \
    X(historyStart, static_cast<double>(historyFigures().start))                                   \
    X(historyEnd, static_cast<double>(historyFigures().end))                                       \
    X(forks, historyFigures().forks)                                                               \
    X(redrawMarks, static_cast<double>(historyRedrawMarks()))

// The waits the run item `wait` reports, in WaitKind's order.
#define KV_BROWSER_WAITS(X) X(none) X(key) X(text) X(loaderMessage)

namespace {

#define KV_NAME(name, ...) #name ","
#define KV_ENUM(name, ...) k_##name,

enum MachineItem { KV_BROWSER_MACHINE_ITEMS(KV_ENUM) };
enum Control { KV_BROWSER_CONTROLS(KV_ENUM) };
enum RunItem { KV_BROWSER_RUN_ITEMS(KV_ENUM) };

#define KV_WAIT_KIND(name) WaitKind::name,
constexpr WaitKind kWaitOrder[] = {KV_BROWSER_WAITS(KV_WAIT_KIND)};

constexpr bool waitsInOrder() {
    for (size_t i = 0; i < sizeof kWaitOrder / sizeof kWaitOrder[0]; ++i)
        if (static_cast<size_t>(kWaitOrder[i]) != i) return false;
    return true;
}
static_assert(waitsInOrder(), "KV_BROWSER_WAITS lists the waits in WaitKind's order");

// The names in number order, each list ended by a ';'.
constexpr char kItemNames[] =
    "machine:" KV_BROWSER_MACHINE_ITEMS(KV_NAME) ";control:" KV_BROWSER_CONTROLS(
        KV_NAME) ";run:" KV_BROWSER_RUN_ITEMS(KV_NAME) ";wait:" KV_BROWSER_WAITS(KV_NAME) ";";

struct RunWatch {
    uint64_t instructions; // run since the start, across resets and the 32-bit wrap of ticks
    uint32_t ticksSeen;    // machine.ticks when last counted
    bool atEnd;            // the program sits on the end instruction
    uint32_t endX, endY;
    uint64_t endInstructions; // run before the end instruction first ran
    uint32_t endMs;           // the program's clock then
};

RunWatch watch{};

constexpr uint8_t kEnd = 'E';

// Looks come at every poll (4097 passes at most) and every hand-back (a few milliseconds of
// computing at most), far fewer than 2^32 instructions apart, so the unsigned difference is the
// count since the last look even where ticks wrapped.
void countInstructions() {
    watch.instructions += machine.ticks - watch.ticksSeen;
    watch.ticksSeen = machine.ticks;
}

// The end instruction hands back inside every run of it (its poll sleeps), with instr on it,
// so its first run is always seen; instr moves on only when the menu moved the program on.
void watchRun() {
    countInstructions();
    const bool atEnd = machine.instr == kEnd;
    if (atEnd && !watch.atEnd) {
        watch.endX = machine.ix;
        watch.endY = machine.iy;
        watch.endInstructions = watch.instructions;
        watch.endMs = getTicks();
    }
    watch.atEnd = atEnd;
}

// The reset sets ticks back to 0: what ran before it is counted first.
void countBeforeReset() {
    countInstructions();
    watch.ticksSeen = 0;
}

// Installed before main runs, as the module's globals are set up.
const bool watching = [] {
    watchAtHandBack = watchRun;
    beforeMachineReset = countBeforeReset;
    return true;
}();

// A pause takes effect at the runner's next look at the host. Charging a full budget of work
// brings that look to the end of the current instruction instead of up to 4097 passes later,
// which at the end instruction or a paced loop would take seconds.
void bringThePollForward() {
    chargeWork(static_cast<uint64_t>(kWorkBudget) + 1);
}

void askHistory(HistoryAsk ask, uint64_t value) {
    browserRun.historyAsk = ask;
    browserRun.historyValue = value;
    // Whatever runs hands back at its next look at the host (browser_main.cpp), so the loop
    // comes to the question; attaching and detaching then run on as before.
    if (ask != HistoryAsk::attach && ask != HistoryAsk::detach) browserRun.pauseAsked = true;
    bringThePollForward();
}

// A whole count from the page, 0 for anything else.
uint64_t countFrom(double value) {
    return value >= 1 && value < 9.0e15 ? static_cast<uint64_t>(value) : 0;
}

} // namespace

// The history's counts are the run's `executed`; the watch's total moves with them.
void answerHistoryAsk() {
    BrowserRun& b = browserRun;
    const HistoryAsk ask = b.historyAsk;
    b.historyAsk = HistoryAsk::none;
    if (ask == HistoryAsk::attach) {
        if (!historyAttached()) attachHistory(b.executed);
        return;
    }
    if (ask == HistoryAsk::detach) {
        detachHistory();
        return;
    }
    if (!historyAttached()) return;
    countInstructions();
    const uint64_t before = historyFigures().now;
    switch (ask) {
    case HistoryAsk::back:
        historyGoTo(before > b.historyValue ? before - b.historyValue : historyFigures().start);
        break;
    case HistoryAsk::seek: historyGoTo(b.historyValue); break;
    case HistoryAsk::backToRedraw: historyBackToRedraw(); break;
    case HistoryAsk::backToBreakpoint: historyBackToBreakpoint(); break;
    default: break;
    }
    const uint64_t now = historyFigures().now;
    watch.instructions = watch.instructions + now - before;
    watch.ticksSeen = machine.ticks;
    watch.atEnd = machine.instr == kEnd && watch.atEnd;
    b.executed = now;
    b.atLimit = b.stopAt > 0 && now >= b.stopAt;
    b.paused = true;
    b.pauseAsked = true;
    b.stepAsked = false;
    b.toRedraw = false;
    b.runTo = 0;
}

extern "C" {

// "machine:ix,iy,...,;control:pause,...,;run:paused,...,;": the items' names in number order.
EMSCRIPTEN_KEEPALIVE const char* browserItemNames() {
    return watching ? kItemNames : "";
}

#define KV_CASE(name, value)                                                                       \
    case k_##name: return value;

EMSCRIPTEN_KEEPALIVE double browserMachine(int32_t item) {
    switch (item) {
        KV_BROWSER_MACHINE_ITEMS(KV_CASE)
    default: return 0;
    }
}

// The value `depth` places below the top of the stack.
EMSCRIPTEN_KEEPALIVE double browserStackValue(uint32_t depth) {
    return stackAt(depth);
}

EMSCRIPTEN_KEEPALIVE double browserRegister(uint32_t index) {
    return machine.registers[index & kRingMask];
}

EMSCRIPTEN_KEEPALIVE int32_t browserGridCell(uint32_t x, uint32_t y) {
    if (x >= kGridSize || y >= kGridSize) return 0;
    return gridView[gridIndex(x, y)];
}

// The page's controls, by number; the page gives whole numbers only.
EMSCRIPTEN_KEEPALIVE void browserSetControl(int32_t control, double value) {
    BrowserRun& b = browserRun;
    const uint32_t n = toUint32(value);
    switch (control) {
    case k_step: b.stepAsked = true; [[fallthrough]];
    case k_pause:
        b.pauseAsked = true;
        bringThePollForward();
        break;
    case k_stepToR: b.toRedraw = true; [[fallthrough]];
    case k_resume:
        b.pauseAsked = false;
        b.paused = false;
        break;
    case k_perFrame: b.perFrame = n; break;
    case k_stopAt:
        b.stopAt = value >= 1 && value < 9.0e15 ? static_cast<uint64_t>(value) : 0;
        break;
    case k_runTo:
        b.runTo = value > static_cast<double>(b.executed) && value < 9.0e15
                      ? static_cast<uint64_t>(value)
                      : 0;
        b.pauseAsked = b.runTo == 0 && b.pauseAsked;
        b.paused = b.runTo == 0 && b.paused;
        break;
    case k_breakpoint:
        if (n < kGridSize * kGridSize) setBreakpoint(n, breakpoints.marked[n] == 0);
        break;
    case k_history: askHistory(n != 0 ? HistoryAsk::attach : HistoryAsk::detach, 0); break;
    case k_back:
        if (countFrom(value) > 0) askHistory(HistoryAsk::back, countFrom(value));
        break;
    case k_seek:
        askHistory(HistoryAsk::seek,
                   value >= 0 && value < 9.0e15 ? static_cast<uint64_t>(value) : 0);
        break;
    case k_backToRedraw: askHistory(HistoryAsk::backToRedraw, 0); break;
    case k_backToBreakpoint: askHistory(HistoryAsk::backToBreakpoint, 0); break;
    default: break;
    }
}

// The instruction count of R frame `index`, oldest first (run item redrawMarks counts them),
// for the page's timeline.
EMSCRIPTEN_KEEPALIVE double browserRedrawMark(uint32_t index) {
    return static_cast<double>(historyRedrawMark(index));
}

EMSCRIPTEN_KEEPALIVE double browserControl(int32_t item) {
    switch (item) {
        KV_BROWSER_RUN_ITEMS(KV_CASE)
    default: return 0;
    }
}

} // extern "C"
