// The out-of-line parts of the step: the character classes, the X-prefix and string modes,
// the pointer's wrap past an edge, setPosition and the installation of the core units; and
// runPassesInPlace, the run loop's passes between two host polls.
//
// The first run rarely next to the normal-mode path inlined from cycle.h, so they live here
// and keep the run loop's body small.
#include "interp/cycle.h"

#include "interp/blocks.h"
#include "interp/breakpoints.h"
#include "interp/core_bodies.h"
#include "interp/core_units.h"
#include "interp/pass_kinds.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint8_t kQuote = 34;

// The column and row steps of directions 0 up, 1 right, 2 down, 3 left, as 32-bit wraps.
constexpr uint32_t kStepColumn[4] = {0, 1, 0, 0xFFFFFFFFu};
constexpr uint32_t kStepRow[4] = {0xFFFFFFFFu, 0, 1, 0};

// The literal flag from the in-place list (interp/core_bodies.h), and byte 0, which has no
// place in a string; the flow flag for the characters string escapes run.
constexpr CharacterClasses makeCharacterClasses() {
    CharacterClasses t{};
#define KV_KEEPS(kind, characters, keeps)                                                          \
    for (const char* p = characters; keeps && *p; p++)                                             \
        t.flags[static_cast<uint8_t>(*p)] |= kKeepsLiteral;
    KV_IN_PLACE_INSTRUCTIONS(KV_KEEPS)
#undef KV_KEEPS
    t.flags[0] |= kKeepsLiteral;
    for (const char* p = "><^v/\\; #@+-*:"; *p; p++)
        t.flags[static_cast<uint8_t>(*p)] |= kEscapeFlow;
    return t;
}

// One escape step used up: string mode resumes after the last one.
void takeEscapeStep() {
    if (machine.escapeCount == 0) {
        machine.im = 2;
    } else if (machine.escapeCount > 0) {
        machine.escapeCount = machine.escapeCount - 1;
    }
}

} // namespace

// Constant-initialised, so the step can read it before any initialiser has run.
const CharacterClasses characterClasses = makeCharacterClasses();

void stepIpOutside() {
    // Only the coordinate that moves is written, but both are wrapped: the memory editor may
    // leave the other one outside a grid it has shrunk.
    switch (machine.id & 3u) {
    case 0: machine.iy = machine.iy - 1; break;
    case 1: machine.ix = machine.ix + 1; break;
    case 2: machine.iy = machine.iy + 1; break;
    default: machine.ix = machine.ix - 1; break;
    }
    machine.ix = wrapCoordinate(machine.ix, machine.iw);
    machine.iy = wrapCoordinate(machine.iy, machine.ih);
}

uint32_t wrapOutside(uint32_t v, uint32_t size) {
    // A grid in use always has at least one cell; an empty one would make the remainder a
    // division by zero, so it keeps the pointer on the first cell instead.
    if (size == 0) return 0;
    return (v + size) % size;
}

void finishEscapeStep() {
    takeEscapeStep();
}

void executeInOtherMode(uint32_t c) {
    const bool flow = machine.im == 3 &&
                      (characterClasses.flags[static_cast<uint8_t>(machine.instr)] & kEscapeFlow);
    if (flow) {
        uint32_t slot = c - kPlainFirst;
        if (slot < kPlainCount) plainTable[slot]();
        if (machine.im == 3) takeEscapeStep();
    } else if (machine.im == 1) {
        // Back to normal first: the handlers that keep the prefix pending set 1 again.
        machine.im = 0;
        uint32_t slot = c - kExtendedFirst;
        if (slot < kExtendedCount) extendedTable[slot]();
    } else if (machine.im == 2) {
        if (c == kQuote) {
            machine.im = 3;
        } else {
            push(static_cast<double>(c & 0xFFu));
        }
    } else {
        takeEscapeStep();
        if (c == 'X') {
            machine.im = 0;
        } else if (c == kQuote) {
            push(34.0);
        } else if (c == '2') {
            machine.escapeCount = 1;
            machine.im = 3;
        }
    }
}

void setPosition(uint32_t x, uint32_t y) {
    // One step against the direction, so that the run loop's own step lands on (x, y).
    uint32_t d = machine.id & 3u;
    machine.ix = wrapCoordinate(x - kStepColumn[d], machine.iw);
    machine.iy = wrapCoordinate(y - kStepRow[d], machine.ih);
}

void installCoreInstructions() {
    installUnits(coreUnits);
}

// ---- passes between host polls ----
//
// runPassesInPlace keeps the pointer, the stack index and the literal weight in locals and runs
// the in-place core instructions (interp/core_bodies.h) itself, in one loop per direction, so
// that a pass costs a fetch, a jump and the instruction itself. It stops before everything
// else (a table instruction, a pending prefix, string mode, a pointer or an index out of
// range, a debug mode) with the machine brought up to date, and the caller runs that pass
// through runStep: that is where anything outside the loop can look.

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
struct Stretch {
    Hot hot;
    uint32_t id;
    uint32_t ticks0;    // ticks before the first pass
    uint32_t passes;    // passes asked for
    uint32_t columnEnd; // iw * kGridSize
    uint32_t lastRow;   // ih - 1
    bool held;          // these fields, not the machine, hold the state
};

[[gnu::always_inline]] inline bool inLoopState() {
    return machine.im == 0 && machine.debugMode < 2 && machine.id < 4 && machine.sp <= kRingMask &&
           machine.rp <= kRingMask && machine.iw - 1 < kGridSize && machine.ih - 1 < kGridSize &&
           machine.ix < machine.iw && machine.iy < machine.ih;
}

// The points where the host, runStep and the debug display look at the machine.
[[gnu::always_inline]] inline void store(const Stretch& s) {
    machine.ix = s.hot.cell / kGridSize;
    machine.iy = s.hot.cell % kGridSize;
    machine.id = s.id;
    machine.sp = s.hot.sp;
    machine.dc = s.hot.dc;
    machine.instr = static_cast<int32_t>(s.hot.c);
    machine.ticks = s.ticks0 + (s.passes - s.hot.left);
}

// Reads the machine back; held tells whether the next pass can run in the loop.
[[gnu::always_inline]] inline void load(Stretch& s) {
    s.ticks0 = machine.ticks - (s.passes - s.hot.left);
    s.hot.c = static_cast<uint32_t>(machine.instr);
    s.hot.dc = machine.dc;
    s.held = inLoopState();
    if (!s.held) return;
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
// run out. Each body ends its pass and jumps straight to the body of the next one, through a
// table of the bodies in the order of Fast. With Marks it also stops before a breakpoint's cell,
// which the runner's pass is.
// Cache-line aligned: where the bodies fall measurably moves the dispatch's speed.
template <uint32_t D, bool Marks> [[gnu::aligned(64)]] Next runFacing(Stretch& state, Next how) {
    static const void* const kBodies[] = {&&handler,
#define KV_LABEL(kind, characters, keeps) &&kind,
                                          KV_IN_PLACE_INSTRUCTIONS(KV_LABEL)
#undef KV_LABEL
    };
    constexpr uint32_t kSlash = body::mirroredBySlash(D), kBackslash = body::mirroredByBackslash(D);
    const Fast* const kind = passKinds;
    Hot s = state.hot;
    // In registers: the loop's stores to the value ring could otherwise hold up these loads.
    const uint32_t columnEnd = state.columnEnd, lastRow = state.lastRow;
    Next next = Next::stop;

#define KV_FETCH()                                                                                 \
    do {                                                                                           \
        if constexpr (Marks)                                                                       \
            if (breakpoints.marked[s.cell] != 0) goto handler;                                     \
        s.c = machine.grid[s.cell];                                                                \
        goto* kBodies[static_cast<uint8_t>(kind[s.c])];                                            \
    } while (0)
#define KV_PASS_DONE()                                                                             \
    do {                                                                                           \
        s.cell = cellAfter<D>(s.cell, columnEnd, lastRow);                                         \
        if (--s.left == 0) goto done;                                                              \
        KV_FETCH();                                                                                \
    } while (0)

    if (how == Next::turned) KV_PASS_DONE();
    KV_FETCH();

    // Every body begins with KV_BODY: its label, and the literal's end for the kinds that end
    // one. Only bodies of kinds that keep a literal share code by following one another.
#define KV_BODY(kind)                                                                              \
    kind:                                                                                          \
    if constexpr (!keepsLiteral(Fast::kind)) s.dc = 1.0;

handler:
    // Not run here: the caller runs it through runStep.
    next = Next::outOfLoop;
    goto done;
    KV_BODY(keepLiteral)
    KV_PASS_DONE();
    KV_BODY(endLiteral)
    KV_PASS_DONE();
    KV_BODY(digit)
    body::digit(s, s.c - '0');
    KV_PASS_DONE();
    KV_BODY(point)
    body::point(s);
    KV_PASS_DONE();
    KV_BODY(faceUp)
    KV_BODY(faceRight)
    KV_BODY(faceDown)
    KV_BODY(faceLeft) {
        const uint32_t to = static_cast<uint32_t>(kind[s.c]) - static_cast<uint32_t>(Fast::faceUp);
        if (to == D) KV_PASS_DONE();
        state.id = to;
        next = Next::turned;
        goto done;
    }
    KV_BODY(mirrorSlash)
    state.id = kSlash;
    next = Next::turned;
    goto done;
    KV_BODY(mirrorBackslash)
    state.id = kBackslash;
    next = Next::turned;
    goto done;
    KV_BODY(skip)
    s.cell = cellAfter<D>(s.cell, columnEnd, lastRow);
    KV_PASS_DONE();
    KV_BODY(skipIfZero)
    if (body::skipsIfZero(s)) s.cell = cellAfter<D>(s.cell, columnEnd, lastRow);
    KV_PASS_DONE();
    KV_BODY(drop)
    body::drop(s);
    KV_PASS_DONE();
    KV_BODY(duplicate)
    body::duplicate(s);
    KV_PASS_DONE();
    KV_BODY(swapTop)
    body::swapTop(s);
    KV_PASS_DONE();
    KV_BODY(rotateThree)
    body::rotateThree(s);
    KV_PASS_DONE();
    KV_BODY(add)
    body::add(s);
    KV_PASS_DONE();
    KV_BODY(subtract)
    body::subtract(s);
    KV_PASS_DONE();
    KV_BODY(multiply)
    body::multiply(s);
    KV_PASS_DONE();
    KV_BODY(divide)
    body::divide(s);
    KV_PASS_DONE();
    KV_BODY(increment)
    body::increment(s);
    KV_PASS_DONE();
    KV_BODY(decrement)
    body::decrement(s);
    KV_PASS_DONE();
    KV_BODY(logicalNot)
    body::logicalNot(s);
    KV_PASS_DONE();
    KV_BODY(equal)
    body::equal(s);
    KV_PASS_DONE();
    KV_BODY(greater)
    body::greater(s);
    KV_PASS_DONE();
    KV_BODY(pushRegister)
    body::pushRegister(s);
    KV_PASS_DONE();
    KV_BODY(popRegister)
    body::popRegister(s);
    KV_PASS_DONE();
    KV_BODY(nextRegister)
    body::nextRegister();
    goto registerMoved;
    KV_BODY(previousRegister)
    body::previousRegister();
    goto registerMoved;
    KV_BODY(pushIndex)
    body::pushIndex(s);
    KV_PASS_DONE();
    KV_BODY(popIndex)
    body::popIndex(s);
registerMoved:
    // Off the end of the bank: the next pass brings rp back into range first.
    if (__builtin_expect(machine.rp > kRingMask, 0)) {
        s.cell = cellAfter<D>(s.cell, columnEnd, lastRow);
        next = Next::outOfLoop;
        if (--s.left == 0) next = Next::stop;
        goto done;
    }
    KV_PASS_DONE();
    KV_BODY(getCell)
    body::getCell(s, columnEnd / kGridSize, lastRow + 1);
    KV_PASS_DONE();
    KV_BODY(putCell)
    body::putCell(s, columnEnd / kGridSize, lastRow + 1);
    KV_PASS_DONE();
    KV_BODY(duplicateTwo)
    body::duplicateTwo(s);
    KV_PASS_DONE();
    KV_BODY(remainder)
    body::remainder(s);
    KV_PASS_DONE();
    KV_BODY(squareRoot)
    body::squareRoot(s);
    KV_PASS_DONE();
    KV_BODY(pushPi)
    body::pushPi(s);
    KV_PASS_DONE();
    KV_BODY(push255)
    body::push255(s);
    KV_PASS_DONE();

#undef KV_BODY
#undef KV_PASS_DONE
#undef KV_FETCH
done:
    if (s.left == 0) next = Next::stop;
    state.hot = s;
    return next;
}

} // namespace

uint32_t runPassesInPlace(uint32_t passes) {
    if (passes == 0 || hostMustLookFirst()) return 0;
    Stretch s{};
    s.passes = passes;
    s.hot.left = passes;
    load(s);
    if (!s.held) return 0;
    checkBlocksFit();
    Next next = Next::fresh;
    // Passes the per-instruction loop runs before the blocks go on: one for a cell rewritten
    // while covered, or all that are left once the next block is longer than they are.
    uint32_t single = 0;
    for (;;) {
        if (single == 0) {
            const BlockStop stop =
                runBlocks({s.hot.cell, s.id, s.hot.sp, s.hot.dc, s.hot.c, s.hot.left}, s.columnEnd,
                          s.lastRow);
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
        if (next == Next::outOfLoop || s.hot.left == 0) break;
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
