// The fast path between two host polls (passes.h). runPassesInPlace keeps the pointer, the
// stack index and the literal weight in locals and runs blocks where they fit; what is left
// runs in runFacing, one loop per direction with threaded dispatch, so that a pass costs a
// fetch, a jump and the instruction itself. Both stop before everything else (a table
// instruction, a pending prefix, string mode, a pointer or an index out of range, a debug
// mode, a breakpoint) with the machine brought up to date, and runPasses runs that pass through
// runStep: that is where anything outside the fast path can look.
#include "interp/passes.h"

#include "interp/blocks.h"
#include "interp/breakpoints.h"
#include "interp/cycle.h"
#include "interp/dispatch.h"
#include "interp/grid_step.h"
#include "interp/native_traces.h"
#include "interp/pass_kinds.h"

namespace {

// What every pass changes, kept in registers while the passes run: the pointer's cell
// (ix * kGridSize + iy, inside the grid in use), the stack and the literal.
struct Hot {
    uint32_t cell;
    uint32_t sp;
    double dc;
    uint32_t c;    // the last character fetched
    uint32_t left; // passes still to run

    double& at(uint32_t n) { return machine.stack[(sp - n) & kRingMask]; }
    void push(double v) {
        sp = (sp + 1) & kRingMask;
        machine.stack[sp] = v;
    }
    double pop() {
        const double v = machine.stack[sp];
        sp = (sp - 1) & kRingMask;
        return v;
    }
};

// The machine as the loop keeps it: the hot part, and what changes only at a turn or when a
// pass runs through the machine.
struct Slice {
    Hot hot;
    uint32_t id;
    uint32_t ticks0;    // ticks before the first pass
    uint32_t passes;    // passes asked for
    uint32_t columnEnd; // iw * kGridSize
    uint32_t lastRow;   // ih - 1
    bool inFastPath;    // these fields, not the machine, hold the state
};

[[gnu::always_inline]] inline bool inLoopState() {
    return machine.im == 0 && machine.debugMode < 2 && machine.id < 4 && machine.sp <= kRingMask &&
           machine.rp <= kRingMask && machine.iw - 1 < kGridSize && machine.ih - 1 < kGridSize &&
           machine.ix < machine.iw && machine.iy < machine.ih;
}

// The points where the host, runStep and the debug display look at the machine.
[[gnu::always_inline]] inline void store(const Slice& s) {
    machine.ix = s.hot.cell / kGridSize;
    machine.iy = s.hot.cell % kGridSize;
    machine.id = s.id;
    machine.sp = s.hot.sp;
    machine.dc = s.hot.dc;
    machine.instr = static_cast<int32_t>(s.hot.c);
    machine.ticks = s.ticks0 + (s.passes - s.hot.left);
}

// Reads the machine back; inFastPath tells whether the next pass can run in the loop.
[[gnu::always_inline]] inline void load(Slice& s) {
    s.ticks0 = machine.ticks - (s.passes - s.hot.left);
    s.hot.c = static_cast<uint32_t>(machine.instr);
    s.hot.dc = machine.dc;
    s.inFastPath = inLoopState();
    if (!s.inFastPath) return;
    s.hot.cell = gridIndex(machine.ix, machine.iy);
    s.id = machine.id;
    s.hot.sp = machine.sp;
    s.columnEnd = machine.iw * kGridSize;
    s.lastRow = machine.ih - 1;
}

// How a run facing one way ends: the pointer turned and the pass still has to move it, the
// next pass needs runStep, or the passes are over. `fresh` starts a run at a whole pass.
enum class Next : uint8_t { fresh, turned, outOfLoop, stop };

// Passes in direction D until the pointer turns, leaves what the loop can run, or the passes
// run out. Each body ends its pass and dispatches straight to the body of the next one (threaded
// dispatch), or through one switch in the portable build. The bodies are generated from the
// rows of interp/core_bodies.h by their form; only the literals are written here. With Marks
// it also stops before a breakpoint's cell, which the runner's pass is.
// Cache-line aligned: where the bodies fall measurably moves the dispatch's speed.
template <uint32_t D, bool Marks> [[gnu::aligned(64)]] Next runFacing(Slice& state, Next how) {
#if KV_THREADED_DISPATCH
    static const void* const kBodies[] = {&&handler,
#define KV_LABEL(kind, ...) &&kind,
                                          KV_IN_PLACE_INSTRUCTIONS(KV_LABEL)
#undef KV_LABEL
    };
#define KV_DISPATCH(k) goto* kBodies[static_cast<uint8_t>(k)]
#else
    Fast dispatched = Fast::handler;
#define KV_DISPATCH(k)                                                                             \
    do {                                                                                           \
        dispatched = (k);                                                                          \
        goto dispatch;                                                                             \
    } while (0)
#endif
    const Fast* const kind = passKinds;
    Hot s = state.hot;
    // In registers: the loop's stores to the value ring could otherwise hold up these loads.
    const uint32_t columnEnd = state.columnEnd, lastRow = state.lastRow;
    const GridShape g = {columnEnd, lastRow, columnEnd / kGridSize, lastRow + 1};
    Next next = Next::stop;

#define KV_FETCH()                                                                                 \
    do {                                                                                           \
        if constexpr (Marks)                                                                       \
            if (breakpoints.marked[s.cell] != 0) goto handler;                                     \
        s.c = machine.gridCells[s.cell];                                                           \
        KV_DISPATCH(kind[s.c]);                                                                    \
    } while (0)
#define KV_PASS_DONE()                                                                             \
    do {                                                                                           \
        s.cell = cellAfter<D>(s.cell, columnEnd, lastRow);                                         \
        if (--s.left == 0) goto done;                                                              \
        KV_FETCH();                                                                                \
    } while (0)

    if (how == Next::turned) KV_PASS_DONE();
    KV_FETCH();

#if !KV_THREADED_DISPATCH
dispatch:
    switch (dispatched) {
    case Fast::handler: goto handler;
#define KV_CASE(kind, ...)                                                                         \
    case Fast::kind: goto kind;
        KV_IN_PLACE_INSTRUCTIONS(KV_CASE)
#undef KV_CASE
    }
#endif

    // Every body begins with KV_BODY: its label, and the literal's end for the kinds that end
    // one.
#define KV_BODY(kind)                                                                              \
    kind:                                                                                          \
    if constexpr (!keepsLiteral(Fast::kind)) s.dc = 1.0;

handler:
    // Not run here: the caller runs it through runStep.
    next = Next::outOfLoop;
    goto done;

#define KV_FORM_noOp(kind, ...)                                                                    \
    KV_BODY(kind)                                                                                  \
    KV_PASS_DONE();
#define KV_FORM_literal(...) // written below
#define KV_FORM_turn(kind, ...)                                                                    \
    KV_BODY(kind) {                                                                                \
        constexpr uint32_t to = turnedBy(Fast::kind, D);                                           \
        if constexpr (to == D) {                                                                   \
            KV_PASS_DONE();                                                                        \
        } else {                                                                                   \
            state.id = to;                                                                         \
            next = Next::turned;                                                                   \
            goto done;                                                                             \
        }                                                                                          \
    }
#define KV_FORM_skip(kind, expression)                                                             \
    KV_BODY(kind)                                                                                  \
    if (expression) s.cell = cellAfter<D>(s.cell, columnEnd, lastRow);                             \
    KV_PASS_DONE();
#define KV_FORM_test(kind, expression) KV_FORM_skip(kind, expression)
#define KV_FORM_stack(kind, expression)                                                            \
    KV_BODY(kind)                                                                                  \
    expression;                                                                                    \
    KV_PASS_DONE();
#define KV_FORM_readsIndex(kind, expression) KV_FORM_stack(kind, expression)
#define KV_FORM_write(kind, expression) KV_FORM_stack(kind, expression)
#define KV_FORM_movesIndex(kind, expression)                                                       \
    KV_BODY(kind)                                                                                  \
    expression;                                                                                    \
    goto registerMoved;
#define KV_FORM_setsIndex(kind, expression) KV_FORM_movesIndex(kind, expression)
    KV_IN_PLACE_INSTRUCTIONS(KV_FOR_FORM)
#undef KV_FORM_noOp
#undef KV_FORM_literal
#undef KV_FORM_turn
#undef KV_FORM_skip
#undef KV_FORM_test
#undef KV_FORM_stack
#undef KV_FORM_readsIndex
#undef KV_FORM_write
#undef KV_FORM_movesIndex
#undef KV_FORM_setsIndex

    KV_BODY(digit)
    body::digit(s, s.c - '0');
    KV_PASS_DONE();
    KV_BODY(point)
    body::point(s);
    KV_PASS_DONE();

registerMoved:
    // Off the end of the bank: the next pass brings rp back into range first.
    if (__builtin_expect(machine.rp > kRingMask, 0)) {
        s.cell = cellAfter<D>(s.cell, columnEnd, lastRow);
        next = Next::outOfLoop;
        if (--s.left == 0) next = Next::stop;
        goto done;
    }
    KV_PASS_DONE();

#undef KV_BODY
#undef KV_PASS_DONE
#undef KV_FETCH
#undef KV_DISPATCH
done:
    if (s.left == 0) next = Next::stop;
    state.hot = s;
    return next;
}

} // namespace

uint32_t runPassesInPlace(uint32_t passes) {
    if (passes == 0 || hostMustLookFirst()) return 0;
    Slice s{};
    s.passes = passes;
    s.hot.left = passes;
    load(s);
    if (!s.inFastPath) return 0;
    Next next = Next::fresh;
    // Passes the per-instruction loop runs before the blocks go on: one for a cell rewritten
    // while covered, or all that are left once the next block is longer than they are.
    uint32_t single = 0;
    // Passes run one at a time to find the chain again; past the cap the pointer is on a path
    // no block of its direction follows, and a block is decoded where it stands.
    uint32_t aligning = 0;
    for (;;) {
        if (single == 0 && aligning < kBlockCap && !blockStartsAt(s.hot.cell, s.id)) {
            aligning++;
            single = 1;
            next = Next::fresh;
        }
        if (single == 0) {
            const BlockStop stop =
                runTracesOrBlocks({s.hot.cell, s.id, s.hot.sp, s.hot.dc, s.hot.c, s.hot.left},
                                  s.columnEnd, s.lastRow);
            // A table instruction, or an index past the bank: the next pass is runStep's.
            if (s.hot.left == 0 || stop == BlockStop::tableCell || machine.rp > kRingMask) break;
            single = stop == BlockStop::tooLong ? s.hot.left : 1;
            next = Next::fresh;
        }
        // The per-instruction loop sees only its share of the passes; ticks stay exact.
        const uint32_t rest = s.hot.left - single;
        s.hot.left = single;
        s.passes -= rest;
        switch (s.id + (breakpoints.count != 0 ? 4 : 0)) {
        case 0: next = runFacing<0, false>(s, next); break;
        case 1: next = runFacing<1, false>(s, next); break;
        case 2: next = runFacing<2, false>(s, next); break;
        case 3: next = runFacing<3, false>(s, next); break;
        case 4: next = runFacing<0, true>(s, next); break;
        case 5: next = runFacing<1, true>(s, next); break;
        case 6: next = runFacing<2, true>(s, next); break;
        default: next = runFacing<3, true>(s, next); break;
        }
        single = s.hot.left;
        s.hot.left += rest;
        s.passes += rest;
        // A last pass of its share that left rp past the bank: the next pass is runStep's, which
        // brings it back, as after the blocks.
        if (next == Next::outOfLoop || s.hot.left == 0 || machine.rp > kRingMask) break;
    }
    store(s);
    return passes - s.hot.left;
}

uint32_t runPasses(uint32_t passes) {
    refreshInPlaceKinds();
    uint32_t ran = 0;
    while (ran < passes) {
        ran += runPassesInPlace(passes - ran);
        if (ran == passes || hostMustLookFirst() || breakpointAt(cellUnderPointer())) break;
        runStep();
        ran++;
        if (hostMustLookFirst() || machine.debugMode >= 2) break;
    }
    return ran;
}
