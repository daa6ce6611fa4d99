// The out-of-line parts of the step: the character classes, the X-prefix and string modes,
// the pointer's wrap past an edge, setPosition and the installation of the core units; and
// runPasses, the run loop's passes between two host polls.
//
// The first run rarely next to the normal-mode path inlined from cycle.h, so they live here
// and keep the run loop's body small.
#include "interp/cycle.h"

#include "interp/core_units.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint8_t kQuote = 34;

// The column and row steps of directions 0 up, 1 right, 2 down, 3 left, as 32-bit wraps.
constexpr uint32_t kStepColumn[4] = {0, 1, 0, 0xFFFFFFFFu};
constexpr uint32_t kStepRow[4] = {0xFFFFFFFFu, 0, 1, 0};

constexpr CharacterClasses makeCharacterClasses() {
    CharacterClasses t{};
    for (const char* p = "0123456789. /\\<>^v;@"; *p; p++)
        t.flags[static_cast<uint8_t>(*p)] |= kKeepsLiteral;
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
    installUnit(cycleUnit);
    installUnit(stackUnit);
    installUnit(flowUnit);
    installUnit(registerUnit);
}

// ---- passes between host polls ----
//
// runPasses keeps the pointer, the stack index and the literal weight in locals and runs the
// simple core instructions in place, in one loop per direction, so that a pass costs a fetch,
// a jump and the instruction itself. Everything else goes through the dispatch table with the
// machine brought up to date first and read back after: that is where anything outside the
// loop can look. A pass the loop cannot run in place (a pending prefix, string mode, a pointer
// or an index out of range, a debug mode) runs as runStep.

namespace {

// How the loop treats a byte: the table's handler, or one of the core instructions in place.
enum class Fast : uint8_t {
    handler,
    keepLiteral, // a no-op that leaves a number literal going (space, byte 0, '@')
    endLiteral,  // a no-op that ends it ('#', 'O', '`', 'b', the bytes outside the table)
    digit,
    point,
    faceUp,
    faceRight,
    faceDown,
    faceLeft,
    mirrorSlash,
    mirrorBackslash,
    skip,
    skipIfZero,
    drop,
    duplicate,
    swapTop,
    rotateThree,
    add,
    subtract,
    multiply,
    divide,
    increment,
    decrement,
    pushRegister,
    popRegister,
    nextRegister,
    previousRegister,
    getCell,
    putCell,
};

struct FastRow {
    uint8_t character;
    Fast fast;
};

// Each of these runs in place only while the plain table still holds the core's own handler
// for its character, so a unit or a host that installs another handler is always obeyed.
constexpr FastRow kFastRows[] = {
    {'0', Fast::digit},        {'1', Fast::digit},
    {'2', Fast::digit},        {'3', Fast::digit},
    {'4', Fast::digit},        {'5', Fast::digit},
    {'6', Fast::digit},        {'7', Fast::digit},
    {'8', Fast::digit},        {'9', Fast::digit},
    {'.', Fast::point},        {'@', Fast::keepLiteral},
    {'#', Fast::endLiteral},   {'O', Fast::endLiteral},
    {'`', Fast::endLiteral},   {'b', Fast::endLiteral},
    {'^', Fast::faceUp},       {'>', Fast::faceRight},
    {'v', Fast::faceDown},     {'<', Fast::faceLeft},
    {'/', Fast::mirrorSlash},  {'\\', Fast::mirrorBackslash},
    {';', Fast::skip},         {'?', Fast::skipIfZero},
    {'D', Fast::drop},         {'w', Fast::duplicate},
    {'s', Fast::swapTop},      {'z', Fast::rotateThree},
    {'+', Fast::add},          {'-', Fast::subtract},
    {'*', Fast::multiply},     {':', Fast::divide},
    {'"', Fast::increment},    {'\'', Fast::decrement},
    {'(', Fast::pushRegister}, {')', Fast::popRegister},
    {'u', Fast::nextRegister}, {'d', Fast::previousRegister},
    {'q', Fast::getCell},      {'Q', Fast::putCell},
};

// The ones that leave dc alone; every other one ends a literal before it acts.
constexpr bool keepsLiteral(Fast f) {
    switch (f) {
    case Fast::keepLiteral:
    case Fast::digit:
    case Fast::point:
    case Fast::faceUp:
    case Fast::faceRight:
    case Fast::faceDown:
    case Fast::faceLeft:
    case Fast::mirrorSlash:
    case Fast::mirrorBackslash:
    case Fast::skip: return true;
    default: return false;
    }
}

// The plain table the byte kinds were worked out from, and the kinds.
struct FastTable {
    InstructionHandler seen[kPlainCount];
    Fast kind[256];
};
FastTable fastTable;

const InstructionUnit* const kCoreUnits[] = {&cycleUnit, &stackUnit, &flowUnit, &registerUnit};

// The handler the core units install for c, the last unit winning as in installation.
InstructionHandler coreHandler(uint8_t c) {
    InstructionHandler found = nullptr;
    for (const InstructionUnit* unit : kCoreUnits)
        for (size_t i = 0; i < unit->plainCount; i++)
            if (unit->plain[i].character == c) found = unit->plain[i].handler;
    return found;
}

Fast fastFor(uint8_t c) {
    for (const FastRow& row : kFastRows)
        if (row.character == c) return row.fast;
    return Fast::handler;
}

// The tables change only while the host sets up, so a look at the start of each call to
// runPasses is enough; they are worked out again only when the plain table has changed.
const Fast* currentKinds() {
    if (std::memcmp(fastTable.seen, plainTable, sizeof plainTable) == 0) return fastTable.kind;
    std::memcpy(fastTable.seen, plainTable, sizeof plainTable);
    for (uint32_t c = 0; c < 256; c++) {
        const bool keeps = characterClasses.flags[c] & kKeepsLiteral;
        const uint32_t slot = c - kPlainFirst;
        Fast f = slot < kPlainCount ? fastFor(static_cast<uint8_t>(c))
                                    : (keeps ? Fast::keepLiteral : Fast::endLiteral);
        if (slot < kPlainCount && f != Fast::handler) {
            const InstructionHandler core = coreHandler(static_cast<uint8_t>(c));
            if (core == nullptr || plainTable[slot] != core) f = Fast::handler;
        }
        if (f != Fast::handler && keepsLiteral(f) != keeps) f = Fast::handler;
        fastTable.kind[c] = f;
    }
    return fastTable.kind;
}

// What every pass changes, kept in registers while the passes run. cell is
// ix * kGridSize + iy; the grid in use is at most kGridSize square and the pointer inside it,
// so a step wraps with one compare.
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
    // ( b a -- op(b, a) )
    template <typename Op> void combine(Op op) {
        const double a = pop();
        at(0) = op(at(0), a);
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

// The points where the host, the handlers and the debug display look at the machine.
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

// What a pass run on the machine may leave for the run loop: a quit request to stop at, work
// that brings the poll forward, and a debug mode to show.
[[gnu::always_inline]] inline bool loopMustLook() {
    return hostMustLookFirst() || machine.debugMode >= 2;
}

// The table's handler and the rest of the step after runStep's fetch, on the machine.
[[gnu::noinline]] void stepThroughTable(uint32_t c) {
    executeInstruction(c);
    stepIp();
    machine.ticks = machine.ticks + 1;
}

[[gnu::noinline]] void stepOnMachine() {
    runStep();
}

// How a run facing one way ends: the pointer turned and the pass still has to move it, a whole
// pass ran through the machine, the next pass needs runStep, or the passes are over.
enum class Next : uint8_t { turned, passed, outOfLoop, stop };

// One cell on in direction D; the pointer is inside the grid, so one compare finds an edge.
template <uint32_t D> [[gnu::always_inline]] inline void move(Hot& h, const Stretch& s) {
    if constexpr (D == 0) {
        if (__builtin_expect(h.cell % kGridSize == 0, 0))
            h.cell += s.lastRow;
        else
            h.cell -= 1;
    } else if constexpr (D == 1) {
        h.cell += kGridSize;
        if (__builtin_expect(h.cell >= s.columnEnd, 0)) h.cell -= s.columnEnd;
    } else if constexpr (D == 2) {
        if (__builtin_expect(h.cell % kGridSize == s.lastRow, 0))
            h.cell -= s.lastRow;
        else
            h.cell += 1;
    } else {
        if (__builtin_expect(h.cell < kGridSize, 0))
            h.cell += s.columnEnd - kGridSize;
        else
            h.cell -= kGridSize;
    }
}

// (x, y) from the stack, x on top, reduced into the grid in use, as the grid instructions do.
[[gnu::always_inline]] inline uint32_t poppedCell(Hot& h, const Stretch& s) {
    uint32_t x = toUint32(h.pop());
    uint32_t y = toUint32(h.pop());
    const uint32_t iw = s.columnEnd / kGridSize, ih = s.lastRow + 1;
    if (x >= iw) x %= iw;
    if (y >= ih) y %= ih;
    return gridIndex(x, y);
}

// Passes in direction D until the pointer turns, leaves what the loop can run, or the passes
// run out. Each body ends its pass and jumps straight to the body of the next one, through a
// table of the bodies in the order of Fast.
template <uint32_t D> Next runFacing(Stretch& state, Next how) {
    static const void* const kBodies[] = {
        &&handler,
        &&keepLiteral,
        &&endLiteral,
        &&digit,
        &&point,
        &&face,
        &&face,
        &&face,
        &&face,
        &&mirrorSlash,
        &&mirrorBackslash,
        &&skip,
        &&skipIfZero,
        &&drop,
        &&duplicate,
        &&swapTop,
        &&rotateThree,
        &&add,
        &&subtract,
        &&multiply,
        &&divide,
        &&increment,
        &&decrement,
        &&pushRegister,
        &&popRegister,
        &&nextRegister,
        &&previousRegister,
        &&getCell,
        &&putCell,
    };
    static_assert(sizeof kBodies / sizeof kBodies[0] == static_cast<size_t>(Fast::putCell) + 1,
                  "a body for every kind");
    constexpr uint32_t kSlash = D ^ 1u, kBackslash = 3u - D;
    const Fast* const kind = fastTable.kind;
    Hot s = state.hot;
    Next next = Next::stop;

#define KV_FETCH()                                                                                 \
    do {                                                                                           \
        s.c = machine.grid[s.cell];                                                                \
        goto* kBodies[static_cast<uint8_t>(kind[s.c])];                                            \
    } while (0)
#define KV_PASS_DONE()                                                                             \
    do {                                                                                           \
        move<D>(s, state);                                                                         \
        if (--s.left == 0) goto done;                                                              \
        KV_FETCH();                                                                                \
    } while (0)

    if (how == Next::turned) KV_PASS_DONE();
    KV_FETCH();

handler:
    state.hot = s;
    store(state);
    stepThroughTable(s.c);
    state.hot.left--;
    load(state);
    s = state.hot;
    next = s.left == 0 || loopMustLook() ? Next::stop : state.held ? Next::passed : Next::outOfLoop;
    if (next == Next::stop) goto done;
    if (!state.held || state.id != D) goto done;
    KV_FETCH();
keepLiteral:
    KV_PASS_DONE();
endLiteral:
    s.dc = 1.0;
    KV_PASS_DONE();
digit : {
    const double d = static_cast<double>(s.c - '0');
    if (s.dc == 1.0) {
        s.push(d);
        s.dc = 0.0;
    } else if (s.dc == 0.0) {
        s.at(0) = s.at(0) * 10.0 + d;
    } else {
        s.at(0) = s.at(0) + d * s.dc;
        s.dc = s.dc / 10.0;
    }
    KV_PASS_DONE();
}
point:
    if (s.dc == 1.0) s.push(0.0);
    s.dc = 0.1;
    KV_PASS_DONE();
face : {
    const uint32_t to = static_cast<uint32_t>(kind[s.c]) - static_cast<uint32_t>(Fast::faceUp);
    if (to == D) KV_PASS_DONE();
    state.id = to;
    next = Next::turned;
    goto done;
}
mirrorSlash:
    state.id = kSlash;
    next = Next::turned;
    goto done;
mirrorBackslash:
    state.id = kBackslash;
    next = Next::turned;
    goto done;
skip:
    move<D>(s, state);
    KV_PASS_DONE();
skipIfZero:
    s.dc = 1.0;
    if (s.pop() == 0.0) move<D>(s, state);
    KV_PASS_DONE();
drop:
    s.dc = 1.0;
    s.pop();
    KV_PASS_DONE();
duplicate:
    s.dc = 1.0;
    s.push(s.at(0));
    KV_PASS_DONE();
swapTop:
    s.dc = 1.0;
    std::swap(s.at(0), s.at(1));
    KV_PASS_DONE();
rotateThree : {
    s.dc = 1.0;
    const double a = s.at(0);
    s.at(0) = s.at(2);
    s.at(2) = s.at(1);
    s.at(1) = a;
    KV_PASS_DONE();
}
add:
    s.dc = 1.0;
    s.combine([](double b, double a) { return b + a; });
    KV_PASS_DONE();
subtract:
    s.dc = 1.0;
    s.combine([](double b, double a) { return b - a; });
    KV_PASS_DONE();
multiply:
    s.dc = 1.0;
    s.combine([](double b, double a) { return b * a; });
    KV_PASS_DONE();
divide:
    s.dc = 1.0;
    s.combine([](double b, double a) { return b / a; });
    KV_PASS_DONE();
increment:
    s.dc = 1.0;
    s.at(0) = s.at(0) + 1.0;
    KV_PASS_DONE();
decrement:
    s.dc = 1.0;
    s.at(0) = s.at(0) - 1.0;
    KV_PASS_DONE();
pushRegister:
    s.dc = 1.0;
    s.push(machine.registers[machine.rp & kRingMask]);
    KV_PASS_DONE();
popRegister:
    s.dc = 1.0;
    machine.registers[machine.rp & kRingMask] = s.pop();
    KV_PASS_DONE();
nextRegister:
    s.dc = 1.0;
    machine.rp = machine.rp + 1;
    goto registerMoved;
previousRegister:
    s.dc = 1.0;
    machine.rp = machine.rp - 1;
registerMoved:
    // Off the end of the bank: the next pass brings rp back into range first.
    if (__builtin_expect(machine.rp > kRingMask, 0)) {
        move<D>(s, state);
        next = Next::outOfLoop;
        if (--s.left == 0) next = Next::stop;
        goto done;
    }
    KV_PASS_DONE();
getCell : {
    s.dc = 1.0;
    const uint32_t cell = poppedCell(s, state);
    s.push(machine.grid[cell]);
    KV_PASS_DONE();
}
putCell : {
    s.dc = 1.0;
    const uint32_t cell = poppedCell(s, state);
    machine.grid[cell] = static_cast<uint8_t>(toByte(s.pop()));
    KV_PASS_DONE();
}

#undef KV_PASS_DONE
#undef KV_FETCH
done:
    if (s.left == 0) next = Next::stop;
    state.hot = s;
    return next;
}

} // namespace

uint32_t runPasses(uint32_t passes) {
    if (passes == 0 || hostMustLookFirst()) return 0;
    currentKinds();
    Stretch s{};
    s.passes = passes;
    s.hot.left = passes;
    load(s);
    Next next = Next::passed;
    for (;;) {
        if (!s.held) {
            stepOnMachine();
            s.hot.left--;
            load(s);
            if (s.hot.left == 0 || loopMustLook()) break;
            next = Next::passed;
            continue;
        }
        switch (s.id) {
        case 0: next = runFacing<0>(s, next); break;
        case 1: next = runFacing<1>(s, next); break;
        case 2: next = runFacing<2>(s, next); break;
        default: next = runFacing<3>(s, next); break;
        }
        if (next == Next::stop) break;
        if (next == Next::outOfLoop && s.held) {
            // The next pass needs runStep: the machine takes the state over.
            store(s);
            s.held = false;
        }
    }
    if (s.held) store(s);
    return passes - s.hot.left;
}
