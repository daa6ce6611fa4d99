// The native tier's compiler (native_compile.h), on Xbyak. A run is decoded as the block
// decoder decodes it (the same cells, the same cuts, literals folded by the same bodies), then
// written as code: the run's budget check for an entry from the caller, the step's mask of rp,
// its bodies, and its endings. Once linked, an ending checks the next run's budget and jumps
// into it; until then, and when the budget is short, it stores where the pointer stands and
// returns. The stack is kept as the blocks keep it (sp and the top two values in registers), so
// every stop leaves the ring exactly as the plain step would. A body is a call of the shared
// body from its row of interp/core_bodies.h, except the few simplest, which are written out
// here and compared with those bodies by the tests (tests/interp/native_traces_test.cpp).
//
// Registers inside the code: rbx the machine, r12d sp, r13d the passes left, r14 the frame,
// xmm8 and xmm9 the top two values, xmm10 the constant 1. Every jump inside the code is
// relative, so the code runs at the address of the memory's execute view while it is written
// through the other.
#include "interp/native_compile.h"

#define XBYAK_NO_EXCEPTION
#include <xbyak/xbyak.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "interp/blocks.h"
#include "interp/breakpoints.h"
#include "interp/core_bodies.h"
#include "interp/grid_write.h"
#include "interp/literal_stack.h"
#include "interp/native_memory.h"
#include "interp/pass_kinds.h"

namespace {

using namespace Xbyak::util;

NativeMemory memory;
Xbyak::CodeGenerator* gen = nullptr;
bool started = false, startFailed = false;
size_t exitAt = 0, tooLongAt = 0;

// The immediates of an ending's budget check and its jump, which linkTrace sets.
struct Ending {
    size_t compare, subtract, jump;
    bool masks; // the run may move rp past the bank: the next one is entered where it masks
};

// Where each run's code is, its instructions, and where each of its two endings (on, and on
// past the cell a '?' skips) holds the immediates and the jump that linkTrace sets.
struct TraceCode {
    size_t head;   // the entry from the caller, with the run's own budget check
    size_t masked; // the entry from another run's ending, which made the check: rp masked
    size_t body;   // the same past the mask, for an ending whose run leaves rp in range
    uint32_t count;
    Ending ending[2];
};
TraceCode traces[kMaxTraces];

// The largest run's code with room to spare: each instruction's code is below 64 bytes and
// each write adds an exit of about 60.
constexpr size_t kLargestTrace = 128 * kBlockCap + 1024;

// ---- the shared bodies as calls ----

// The stack state of a called body: the frame's sp over the machine's ring, as the pass loop
// keeps it.
struct FrameStack {
    NativeFrame& f;
    double& dc;

    double& at(uint32_t n) { return machine.stack[(f.sp - n) & kRingMask]; }
    void push(double v) {
        f.sp = (f.sp + 1) & kRingMask;
        machine.stack[f.sp] = v;
    }
    double pop() {
        const double v = machine.stack[f.sp];
        f.sp = (f.sp - 1) & kRingMask;
        return v;
    }
};

using BodyCall = void (*)(NativeFrame*);
using WriteCall = uint32_t (*)(NativeFrame*);

#define KV_CALL_PROLOGUE                                                                           \
    [[maybe_unused]] FrameStack s{*f, f->dc};                                                      \
    [[maybe_unused]] const GridShape g{0, 0, f->width, f->height};                                 \
    [[maybe_unused]] const uint32_t id = f->id;
#define KV_FORM_noOp(...)
#define KV_FORM_literal(...)
#define KV_FORM_turn(...)
#define KV_FORM_skip(...)
#define KV_FORM_test(...)
#define KV_FORM_stack(kind, expression)                                                            \
    void call_##kind(NativeFrame* f) {                                                             \
        KV_CALL_PROLOGUE expression;                                                               \
    }
#define KV_FORM_setsIndex(kind, expression) KV_FORM_stack(kind, expression)
// Each pass starts with rp in range, as the step brings it: u, d and ] may leave it out.
#define KV_FORM_readsIndex(kind, expression)                                                       \
    KV_FORM_stack(kind, machine.rp &= kRingMask; expression)
#define KV_FORM_movesIndex(kind, expression)                                                       \
    KV_FORM_stack(kind, machine.rp &= kRingMask; expression)
// A write says whether it hit a covered cell, after which the run must stop.
#define KV_FORM_write(kind, expression)                                                            \
    uint32_t call_##kind(NativeFrame* f) {                                                         \
        const uint32_t changes = coveredCellChanges;                                               \
        KV_CALL_PROLOGUE expression;                                                               \
        return changes != coveredCellChanges ? 1u : 0u;                                            \
    }
KV_IN_PLACE_INSTRUCTIONS(KV_FOR_FORM)
#undef KV_FORM_stack
#undef KV_FORM_setsIndex
#undef KV_FORM_readsIndex
#undef KV_FORM_movesIndex
#undef KV_FORM_write

// A digit or point while the literal's state is not known where the run starts.
void callDigit(NativeFrame* f, uint32_t d) {
    FrameStack s{*f, f->dc};
    body::digit(s, d);
}
void callPoint(NativeFrame* f) {
    FrameStack s{*f, f->dc};
    body::point(s);
}

struct CallTable {
    BodyCall body[kInPlaceKinds + 1];
    WriteCall write[kInPlaceKinds + 1];
};
CallTable makeCallTable() {
    CallTable t{};
#define KV_FORM_stack(kind, ...) t.body[static_cast<uint32_t>(Fast::kind)] = call_##kind;
#define KV_FORM_setsIndex(kind, ...) KV_FORM_stack(kind)
#define KV_FORM_readsIndex(kind, ...) KV_FORM_stack(kind)
#define KV_FORM_movesIndex(kind, ...) KV_FORM_stack(kind)
#define KV_FORM_write(kind, ...) t.write[static_cast<uint32_t>(Fast::kind)] = call_##kind;
    KV_IN_PLACE_INSTRUCTIONS(KV_FOR_FORM)
#undef KV_FORM_stack
#undef KV_FORM_setsIndex
#undef KV_FORM_readsIndex
#undef KV_FORM_movesIndex
#undef KV_FORM_write
    return t;
}
const CallTable kCalls = makeCallTable();

#undef KV_FORM_noOp
#undef KV_FORM_literal
#undef KV_FORM_turn
#undef KV_FORM_skip
#undef KV_FORM_test
#undef KV_CALL_PROLOGUE

// ---- decoding ----

// One step of a run's code: a folded constant, a digit or point of a literal whose state is
// not known, a body, or a write with where the pointer stands after it.
enum class StepKind : uint8_t { constant, digit, point, body, write };
struct Step {
    StepKind what;
    Fast kind;
    uint8_t id;     // write: the direction after it
    uint16_t count; // write: the instructions up to and including it
    uint32_t cell;  // write: the cell after it
    double value;   // constant: the value; digit: the digit; write: its character
};

struct Decoded {
    Step steps[2 * kBlockCap + 2];
    uint32_t stepCount;
    uint32_t count;
    uint32_t next[2];
    uint32_t id;
    uint32_t last;
    bool tests;
    bool literalKnown;
    double literal;
};
Decoded decoded;

// Decodes the run at (cell, id) as decodeBlock does; false when it cannot be compiled.
bool decodeTrace(uint32_t cell, uint32_t id, const GridShape& g) {
    Decoded& d = decoded;
    // Everything but the steps, which are written before they are read: a cell that starts no
    // run is asked for again at every round of its loop, and clearing the steps' 6 KB each
    // time made a loop through a table cell slower with the tier than without.
    d.stepCount = 0;
    d.count = 0;
    d.last = 0;
    d.tests = false;
    d.literalKnown = false;
    LiteralStack literal{1.0, 0.0, false};
    const auto add = [&](StepKind what, Fast kind) -> Step& {
        Step& s = d.steps[d.stepCount++];
        s = {what, kind, 0, 0, 0, 0.0};
        return s;
    };
    const auto flush = [&] {
        if (literal.pushed) add(StepKind::constant, Fast::digit).value = literal.top;
        literal.pushed = false;
    };
    const Fast* const kinds = passKinds;
    while (d.count < kBlockCap && !(blockCover[cell] & kCellRewritten) &&
           breakpoints.marked[cell] == 0) {
        const uint8_t c = machine.gridCells[cell];
        const Fast k = kinds[c];
        if (k == Fast::handler) break;
        // Only a cell a live block covers: a write to it moves coveredCellChanges, and a drop
        // that uncovers it moves blockDrops; the caller drops this run at either.
        if (!(blockCover[cell] & kCellCovered)) return false;
        d.count++;
        d.last = c;
        if (!keepsLiteral(k)) {
            flush();
            d.literalKnown = true;
            literal.dc = 1.0;
        }
        switch (formOf(k)) {
        case Form::handler:
        case Form::noOp: break;
        case Form::literal:
            if (k == Fast::digit && d.literalKnown)
                body::digit(literal, c - '0');
            else if (k == Fast::digit)
                add(StepKind::digit, k).value = c - '0';
            else if (d.literalKnown)
                body::point(literal);
            else
                add(StepKind::point, k);
            break;
        case Form::turn: id = turnedBy(k, id); break;
        case Form::skip: cell = cellAfterIn(cell, id, g.columnEnd, g.lastRow); break;
        case Form::test: d.tests = true; break;
        case Form::write: {
            Step& s = add(StepKind::write, k);
            s.cell = cellAfterIn(cell, id, g.columnEnd, g.lastRow);
            s.count = static_cast<uint16_t>(d.count);
            s.id = static_cast<uint8_t>(id);
            s.value = c;
            break;
        }
        case Form::stack:
        case Form::readsIndex:
        case Form::movesIndex:
        case Form::setsIndex: add(StepKind::body, k); break;
        }
        cell = cellAfterIn(cell, id, g.columnEnd, g.lastRow);
        if (d.tests) break;
    }
    if (d.count == 0) return false;
    flush();
    d.next[0] = cell;
    d.next[1] = cellAfterIn(cell, id, g.columnEnd, g.lastRow);
    d.id = id;
    d.literal = literal.dc;
    return true;
}

// ---- writing code ----

// The stack as the blocks keep it (their BlockStack): sp and the top two values in registers,
// every other slot in the ring as the machine's own push and pop would leave it. A slot is
// written as its value leaves the registers, and the two before a call and at every stop.
const Xbyak::Xmm& kTop = xmm8;
const Xbyak::Xmm& kSecond = xmm9;
const Xbyak::Xmm& kOne = xmm10; // 1.0, for ' and "

constexpr uint32_t frameAt(size_t offset) {
    return static_cast<uint32_t>(offset);
}
const uint32_t kSp = frameAt(offsetof(NativeFrame, sp));
const uint32_t kLeft = frameAt(offsetof(NativeFrame, left));
const uint32_t kCell = frameAt(offsetof(NativeFrame, cell));
const uint32_t kId = frameAt(offsetof(NativeFrame, id));
const uint32_t kC = frameAt(offsetof(NativeFrame, c));
const uint32_t kExit = frameAt(offsetof(NativeFrame, exit));
const uint32_t kDc = frameAt(offsetof(NativeFrame, dc));
const uint32_t kEnd = frameAt(offsetof(NativeFrame, end));
const uint32_t kRp = frameAt(offsetof(MachineState, rp));
const uint32_t kRegisters = frameAt(offsetof(MachineState, registers));
const uint32_t kGridCells = frameAt(offsetof(MachineState, gridCells));
static_assert(kGridSize == 1u << 10, "gridIndex as a shift");

uint64_t bitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Jumps and immediates written as bytes, always 32 bits wide, so that they can be set later.
constexpr uint8_t kBelow = 0x2, kAboveOrEqual = 0x3, kNotEqual = 0x5, kBelowOrEqual = 0x6,
                  kParity = 0xA;
size_t imm32Here() {
    const size_t at = gen->getSize();
    gen->dd(0);
    return at;
}
size_t jumpFrom() {
    gen->db(0xE9);
    return imm32Here();
}
size_t jumpIf(uint8_t cc) {
    gen->db(0x0F);
    gen->db(0x80 | cc);
    return imm32Here();
}
void setImm32(size_t at, uint32_t value) {
    gen->rewrite(at, value, 4);
}
void land(size_t at, size_t target) {
    setImm32(at, static_cast<uint32_t>(target) - static_cast<uint32_t>(at + 4));
}
// cmp r13d, imm32 and sub r13d, imm32.
size_t compareLeft() {
    gen->db(0x41);
    gen->db(0x81);
    gen->db(0xFD);
    return imm32Here();
}
size_t subtractLeft() {
    gen->db(0x41);
    gen->db(0x81);
    gen->db(0xED);
    return imm32Here();
}

// The slot n below the top (n = -1 the slot above it), through index.
Xbyak::Address slotBelow(int n, const Xbyak::Reg32& index) {
    gen->lea(index, gen->ptr[r12 - n]);
    gen->and_(index, kRingMask);
    return gen->qword[rbx + index.cvt64() * 8];
}
// The register rp names, masked, through eax.
Xbyak::Address currentRegister() {
    gen->mov(eax, gen->dword[rbx + kRp]);
    gen->and_(eax, kRingMask);
    return gen->qword[rbx + rax * 8 + kRegisters];
}

void spUp() {
    gen->inc(r12d);
    gen->and_(r12d, kRingMask);
}
void spDown() {
    gen->dec(r12d);
    gen->and_(r12d, kRingMask);
}
// push(v) with v in xmm0, or the top itself for 'w'.
void pushValue(const Xbyak::Xmm& v) {
    gen->movsd(slotBelow(1, eax), kSecond);
    gen->movapd(kSecond, kTop);
    if (v.getIdx() != kTop.getIdx()) gen->movapd(kTop, v);
    spUp();
}
// pop() into xmm0.
void popValue() {
    gen->movsd(gen->qword[rbx + r12 * 8], kTop);
    gen->movapd(xmm0, kTop);
    gen->movapd(kTop, kSecond);
    gen->movsd(kSecond, slotBelow(2, eax));
    spDown();
}
void storeTopTwo() {
    gen->movsd(gen->qword[rbx + r12 * 8], kTop);
    gen->movsd(slotBelow(1, eax), kSecond);
}
void loadTopTwo() {
    gen->movsd(kTop, gen->qword[rbx + r12 * 8]);
    gen->movsd(kSecond, slotBelow(1, eax));
    gen->mov(rax, bitsOf(1.0));
    gen->movq(kOne, rax);
}

void callWithFrame(const void* function) {
    storeTopTwo();
    gen->mov(gen->dword[r14 + kSp], r12d);
    gen->mov(rdi, r14);
    gen->mov(rax, reinterpret_cast<uint64_t>(function));
    gen->call(rax);
    gen->mov(r12d, gen->dword[r14 + kSp]);
    // eax may hold a write's answer: kept in edx across the reload.
    gen->mov(edx, eax);
    loadTopTwo();
    gen->mov(eax, edx);
}

// toUint32 of a popped value into `to`: the 64-bit truncation gives the "integer indefinite"
// 2^63 for NaN and everything out of its range, whose low 32 bits are 0 as toUint32's result.
void popUint32(const Xbyak::Reg32& to) {
    popValue();
    gen->cvttsd2si(to.cvt64(), xmm0);
}

// The coordinate in `v` reduced into 0..size-1 as poppedCell does, by unsigned remainder
// where it is past the edge (size is at least 1 in the passes' state).
void reduceCoordinate(const Xbyak::Reg32& v, uint32_t size) {
    gen->cmp(v, size);
    const size_t inside = jumpIf(kBelow);
    gen->mov(eax, v);
    gen->xor_(edx, edx);
    gen->mov(r10d, size);
    gen->div(r10d);
    gen->mov(v, edx);
    land(inside, gen->getSize());
    gen->and_(v, kGridSize - 1);
}

// q as body::getCell: ( y x -- c ), written out because it is the whole of a grid-reading loop.
void popCell(const GridShape& g);
void writeGetCell(const GridShape& g) {
    popCell(g);
    gen->movzx(eax, gen->byte[rbx + r8 + kGridCells]);
    gen->cvtsi2sd(xmm0, eax);
    pushValue(xmm0);
}

// The cell of a popped (y x) as poppedCell gives it, into r8d.
void popCell(const GridShape& g) {
    popUint32(r8d);
    popUint32(r9d);
    reduceCoordinate(r8d, g.width);
    reduceCoordinate(r9d, g.height);
    gen->shl(r8d, 10); // gridIndex(x, y): x * kGridSize + y
    gen->add(r8d, r9d);
}

// A covered cell's write, through writeGridCell itself: it stores the same byte again and
// moves the guard's counters.
void rewriteCovered(uint32_t cell, uint32_t byte) {
    writeGridCell(cell, static_cast<uint8_t>(byte));
}

// Q as body::putCell: ( c y x -- ), the byte stored as toByte gives it, and a covered cell's
// write through writeGridCell; returns where the code jumps to the run's write exit.
size_t writePutCell(const GridShape& g) {
    popCell(g);
    popValue();
    // toByte: the low byte of toInt16, whose out-of-range result -32768 has the low byte 0.
    gen->xor_(ecx, ecx);
    gen->mov(rax, bitsOf(-32769.0));
    gen->movq(xmm1, rax);
    gen->ucomisd(xmm0, xmm1);
    const size_t low = jumpIf(kBelowOrEqual); // at most -32769, or NaN
    gen->mov(rax, bitsOf(32768.0));
    gen->movq(xmm1, rax);
    gen->ucomisd(xmm0, xmm1);
    const size_t high = jumpIf(kAboveOrEqual);
    gen->cvttsd2si(ecx, xmm0);
    land(low, gen->getSize());
    land(high, gen->getSize());
    gen->movzx(ecx, cl);
    gen->mov(gen->byte[rbx + r8 + kGridCells], cl);
    gen->mov(rax, reinterpret_cast<uint64_t>(blockCover));
    gen->test(gen->byte[rax + r8], kCellCovered);
    const size_t covered = jumpIf(kNotEqual);
    const size_t done = jumpFrom();
    land(covered, gen->getSize());
    storeTopTwo();
    gen->mov(gen->dword[r14 + kSp], r12d);
    gen->mov(edi, r8d);
    gen->mov(esi, ecx);
    gen->mov(rax, reinterpret_cast<uint64_t>(rewriteCovered));
    gen->call(rax);
    loadTopTwo();
    const size_t exit = jumpFrom();
    land(done, gen->getSize());
    return exit;
}

// 1 into the top where the flags of a ucomisd say so (the jumps skip it), else 0.
void topFromTest(std::initializer_list<uint8_t> zeroWhen) {
    gen->xorpd(xmm1, xmm1);
    size_t skips[2];
    size_t n = 0;
    for (uint8_t cc : zeroWhen) skips[n++] = jumpIf(cc);
    gen->movapd(xmm1, kOne);
    for (size_t i = 0; i < n; i++) land(skips[i], gen->getSize());
    gen->movapd(kTop, xmm1);
}

// The simplest bodies written out; false for the others, which are called.
bool writeBody(Fast k, const GridShape& g) {
    switch (k) {
    case Fast::duplicate: pushValue(kTop); return true;
    case Fast::drop: popValue(); return true;
    case Fast::add:
        popValue();
        gen->addsd(kTop, xmm0);
        return true;
    case Fast::subtract:
        popValue();
        gen->subsd(kTop, xmm0);
        return true;
    case Fast::multiply:
        popValue();
        gen->mulsd(kTop, xmm0);
        return true;
    case Fast::divide:
        popValue();
        gen->divsd(kTop, xmm0);
        return true;
    case Fast::increment: gen->addsd(kTop, kOne); return true;
    case Fast::decrement: gen->subsd(kTop, kOne); return true;
    case Fast::swapTop:
        gen->movapd(xmm0, kTop);
        gen->movapd(kTop, kSecond);
        gen->movapd(kSecond, xmm0);
        return true;
    case Fast::rotateThree: { // ( c b a -- b a c )
        gen->movapd(xmm0, kTop);
        const Xbyak::Address third = slotBelow(2, eax);
        gen->movsd(kTop, third);
        gen->movsd(third, kSecond);
        gen->movapd(kSecond, xmm0);
        return true;
    }
    case Fast::pushRegister:
        gen->movsd(xmm0, currentRegister());
        pushValue(xmm0);
        return true;
    case Fast::popRegister:
        popValue();
        gen->movsd(currentRegister(), xmm0);
        return true;
    case Fast::getCell: writeGetCell(g); return true;
    case Fast::logicalNot: // ( a -- a=0 ): NaN compares false
        gen->xorpd(xmm0, xmm0);
        gen->ucomisd(kTop, xmm0);
        topFromTest({kNotEqual, kParity});
        return true;
    case Fast::equal:
        popValue();
        gen->ucomisd(kTop, xmm0);
        topFromTest({kNotEqual, kParity});
        return true;
    case Fast::greater: // unordered sets CF and ZF: not above
        popValue();
        gen->ucomisd(kTop, xmm0);
        topFromTest({kBelowOrEqual});
        return true;
    case Fast::pushIndex: // readsIndex: rp brought into range first
        gen->and_(gen->dword[rbx + kRp], kRingMask);
        gen->mov(eax, gen->dword[rbx + kRp]);
        gen->cvtsi2sd(xmm0, rax);
        pushValue(xmm0);
        return true;
    case Fast::popIndex: // rp = toUint32(pop())
        popUint32(ecx);
        gen->mov(gen->dword[rbx + kRp], ecx);
        return true;
    default: return false;
    }
}

// Where the pointer stands after ending `taken`, for the caller.
void storeEnding(uint32_t taken) {
    gen->mov(gen->dword[r14 + kCell], decoded.next[taken]);
    gen->mov(gen->dword[r14 + kId], decoded.id);
    gen->mov(gen->dword[r14 + kC], decoded.last);
}

// An ending: the next run's budget check and the jump into its body once linkTrace has set
// them; until then the check passes (against 0) and the jump goes to the miss below it.
void writeEnding(uint32_t trace, uint32_t taken, bool movesIndex) {
    TraceCode& t = traces[trace];
    // The literal's state where this run knows it, also for a next run that does not: a digit
    // of the run may have left another in the frame.
    if (decoded.literalKnown) {
        gen->mov(rax, bitsOf(decoded.literal));
        gen->mov(gen->qword[r14 + kDc], rax);
    }
    Ending& e = t.ending[taken];
    e.compare = compareLeft();
    const size_t tooLong = jumpIf(kBelow);
    e.subtract = subtractLeft();
    // The next run's first pass brings an index moved past the bank back in, so only a linked
    // ending masks it, in the next run's code: a miss hands the pointer back with rp as the
    // last pass left it.
    e.masks = movesIndex;
    const size_t jump = jumpFrom();
    e.jump = jump;
    land(jump, gen->getSize());
    storeEnding(taken);
    gen->mov(gen->dword[r14 + kEnd], 2 * trace + taken);
    gen->mov(eax, exitMiss);
    land(jumpFrom(), exitAt);
    land(tooLong, gen->getSize());
    storeEnding(taken);
    gen->mov(eax, exitTooLong);
    land(jumpFrom(), exitAt);
}

void writeStubs() {
    gen->reset();
    // enterNative(frame, code), frame in rdi and code in rsi.
    gen->push(rbx);
    gen->push(rbp);
    gen->push(r12);
    gen->push(r13);
    gen->push(r14);
    // Five pushes and the return address: calls from the code find the stack 16-byte aligned.
    gen->mov(r14, rdi);
    gen->mov(rbx, reinterpret_cast<uint64_t>(&machine));
    gen->mov(r12d, gen->dword[r14 + kSp]);
    gen->mov(r13d, gen->dword[r14 + kLeft]);
    loadTopTwo();
    gen->jmp(rsi);
    // The way out, with the exit in eax.
    exitAt = gen->getSize();
    gen->mov(gen->dword[r14 + kExit], eax);
    storeTopTwo();
    gen->mov(gen->dword[r14 + kSp], r12d);
    gen->mov(gen->dword[r14 + kLeft], r13d);
    gen->pop(r14);
    gen->pop(r13);
    gen->pop(r12);
    gen->pop(rbp);
    gen->pop(rbx);
    gen->ret();
    tooLongAt = gen->getSize();
    gen->mov(eax, exitTooLong);
    land(jumpFrom(), exitAt);
}

} // namespace

bool startNativeCode() {
    if (started) return !startFailed;
    started = true;
    if (!mapNativeMemory(kNativeCodeSize, memory)) {
        startFailed = true;
        return false;
    }
    gen = new Xbyak::CodeGenerator(kNativeCodeSize, memory.write);
    writeStubs();
    startFailed = Xbyak::GetError() != 0;
    return !startFailed;
}

void dropNativeCode() {
    if (gen != nullptr) writeStubs();
}

bool nativeCodeHasRoom() {
    return gen != nullptr && gen->getSize() + kLargestTrace <= kNativeCodeSize;
}

bool compileTrace(uint32_t trace, uint32_t cell, uint32_t id, const GridShape& g) {
    if (trace >= kMaxTraces || !nativeCodeHasRoom() || !decodeTrace(cell, id, g)) return false;
    Decoded& d = decoded;
    TraceCode& t = traces[trace];
    t.count = d.count;
    t.head = gen->getSize();
    // The run's one budget check when the caller enters it: it runs whole or not at all.
    gen->cmp(r13d, d.count);
    land(jumpIf(kBelow), tooLongAt);
    gen->sub(r13d, d.count);
    // The step's rule at a run's first pass: an index past the bank comes back in.
    t.masked = gen->getSize();
    gen->and_(gen->dword[rbx + kRp], kRingMask);
    t.body = gen->getSize();
    // w ? pops the copy it has just pushed: the test of the top is all that is left of them.
    const bool duplicateTest = d.tests && d.stepCount > 0 &&
                               d.steps[d.stepCount - 1].what == StepKind::body &&
                               d.steps[d.stepCount - 1].kind == Fast::duplicate;
    if (duplicateTest) d.stepCount--;
    size_t writeExits[2 * kBlockCap + 2];
    uint32_t writes = 0;
    bool movesIndex = false;
    for (uint32_t i = 0; i < d.stepCount; i++) {
        const Step& s = d.steps[i];
        switch (s.what) {
        case StepKind::constant:
            gen->mov(rax, bitsOf(s.value));
            gen->movq(xmm0, rax);
            pushValue(xmm0);
            break;
        case StepKind::digit:
            gen->mov(esi, static_cast<uint32_t>(s.value));
            callWithFrame(reinterpret_cast<const void*>(callDigit));
            break;
        case StepKind::point: callWithFrame(reinterpret_cast<const void*>(callPoint)); break;
        case StepKind::body:
            movesIndex = movesIndex || movesIndexOut(s.kind);
            if (!writeBody(s.kind, g))
                callWithFrame(
                    reinterpret_cast<const void*>(kCalls.body[static_cast<uint32_t>(s.kind)]));
            break;
        case StepKind::write:
            if (s.kind == Fast::putCell) {
                writeExits[writes++] = writePutCell(g);
                break;
            }
            callWithFrame(
                reinterpret_cast<const void*>(kCalls.write[static_cast<uint32_t>(s.kind)]));
            gen->test(eax, eax);
            writeExits[writes++] = jumpIf(kNotEqual);
            break;
        }
    }
    if (!d.tests) {
        writeEnding(trace, 0, movesIndex);
    } else {
        if (duplicateTest) { // the copy is left in the slot above the top
            gen->movsd(slotBelow(-1, eax), kTop);
            gen->movapd(xmm0, kTop);
        } else {
            popValue();
        }
        // '?' skips the next cell when the value is 0 (NaN is not).
        gen->xorpd(xmm1, xmm1);
        gen->ucomisd(xmm0, xmm1);
        const size_t unordered = jumpIf(kParity);
        const size_t nonZero = jumpIf(kNotEqual);
        writeEnding(trace, 1, movesIndex);
        land(unordered, gen->getSize());
        land(nonZero, gen->getSize());
        writeEnding(trace, 0, movesIndex);
    }
    // After a write that hit a covered cell: the passes after it are given back, and the
    // pointer stands after it with the literal ended.
    for (uint32_t i = 0, w = 0; i < d.stepCount; i++) {
        const Step& s = d.steps[i];
        if (s.what != StepKind::write) continue;
        land(writeExits[w++], gen->getSize());
        gen->add(r13d, d.count - s.count);
        gen->mov(gen->dword[r14 + kCell], s.cell);
        gen->mov(gen->dword[r14 + kId], static_cast<uint32_t>(s.id));
        gen->mov(gen->dword[r14 + kC], static_cast<uint32_t>(s.value));
        gen->mov(rax, bitsOf(1.0));
        gen->mov(gen->qword[r14 + kDc], rax);
        gen->mov(eax, exitRewritten);
        land(jumpFrom(), exitAt);
    }
    return Xbyak::GetError() == 0;
}

const void* traceCode(uint32_t trace) {
    return memory.run + traces[trace].head;
}

void linkTrace(uint32_t end, uint32_t trace) {
    const TraceCode& to = traces[trace];
    const Ending& e = traces[end / 2].ending[end % 2];
    setImm32(e.compare, to.count);
    setImm32(e.subtract, to.count);
    land(e.jump, e.masks ? to.masked : to.body);
}

void enterNative(NativeFrame& frame, const void* code) {
    using Entry = void (*)(NativeFrame*, const void*);
    reinterpret_cast<Entry>(reinterpret_cast<uintptr_t>(memory.run))(&frame, code);
}
