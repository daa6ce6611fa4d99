// Fuzz target for the whole interpreter: a fuzzed grid runs from fuzzed registers and a
// fuzzed stack, with every instruction installed, drawing, text, prompts and window-size
// changes included, under SDL's dummy driver. The passes between polls run decoded blocks
// (interp/blocks.h), so self-modifying programs and resized grids check that every change to
// the grid reaches them.
//
// Input layout, read front to back (bytes past the end read as 0, so every input is a case):
//   2 bytes   grid width - 1, little-endian, modulo 1024
//   2 bytes   grid height: 0 for as many rows as the grid bytes fill, else (h - 1) mod 1024 + 1
//   1 byte    start direction (low 2 bits); bit 2 runs the blocks in pools of two small
//             regions, which fill and evict their oldest blocks every few blocks
//   1 byte    number of stack values to push (modulo 9)
//   1 byte    number of registers to set (modulo 9)
//   3 bytes   mouse buttons (1 left, 2 middle, 4 right) and in the high 5 bits a resize r,
//             mouse x, mouse y; with r above 0, each poll resizes the grid in use by r cells
//             a side, as the memory editor may between two runs (pollFuzzHost); an odd mouse
//             x also sets a breakpoint on cell (x mod w, y mod h), at which the first run
//             pauses every other time it arrives and then goes on
//   1 byte    length of the typed answer (modulo 5), then that many characters
//   values    the stack values, then per register a 2-byte selector and a value
//   the rest  the grid, row by row; cells it does not reach hold 0
// A value is one byte b, which stands for b - 64 when below 240, or else is followed by the
// 8 bytes of a double, which reach NaN, infinities and the range edges.
//
// Each case runs twice from the same machine: through the runner with the passes between polls
// as the interpreter runs them (runPasses), and a runStep at a time in the plainest form of
// the run loop, each with a poll every 4097 passes and the debug overlay after a pass in
// debug modes 2 and 3 (the first few only; mode 3's key wait is left out). The two must leave
// the same machine, and its invariants must hold. The runs are bounded so that no input hangs
// the fuzzer: at most kMaxSteps passes, kHeavyBudget instructions whose cost grows with their
// operands or the window, and kWaitBudget waits, counted by wrappers around those
// instructions, which end the run (a quit request) once a budget is spent. Each key wait and
// prompt is answered just before it runs: the typed answer and Enter are queued, so a prompt
// always ends. A frame wait has its delay cut to 2 ms, and the run stops after the first E,
// which would otherwise hold the pointer for good. The clock is the one input that differs
// between two runs, so here it reads the instruction count.
#include "fuzz_reader.h"
#include "graphics/canvas.h"
#include "graphics/graphics_ops.h"
#include "graphics/random.h"
#include "headless.h"
#include "interp/blocks.h"
#include "interp/breakpoints.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "interp/runner.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "shell/loader.h"
#include "shell/overlay.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMaxSteps = 10000;
constexpr uint32_t kHeavyBudget = 8;
constexpr uint32_t kWaitBudget = 2;
// A prompt takes one queued event per 5 ms, so answers stay short.
constexpr uint8_t kLongestAnswer = 4;
constexpr uint32_t kOverlaySteps = 64;
constexpr double kFrameDelayCap = 2.0;

struct Answers {
    std::string typed;
    int32_t mouseX, mouseY;
    uint8_t mouseButtons;
    uint8_t resize;
    bool smallPools;
};

// What one run may still spend, and the answers it gives.
struct Budget {
    Answers answers;
    uint32_t heavyLeft;
    uint32_t waitsLeft;
    uint32_t overlaysLeft;
};
Budget budget;

// A fresh queue holding the answer and Enter as key-downs (a key-up would cost a prompt
// another 5 ms); the mouse override comes back too, since clearing the input turns it off.
void prepareAnswer(const Answers& a) {
    resetInput();
    overrideMouse(a.mouseX, a.mouseY, a.mouseButtons);
    for (char ch : a.typed) {
        const uint8_t code = static_cast<uint8_t>(ch);
        queueKeyDown(code, code);
    }
    queueKeyDown(13, 13);
}

// ---- the wrappers that keep a run bounded ----

InstructionHandler realPlain[kPlainCount];
InstructionHandler realExtended[kExtendedCount];

// The run ends after this pass; the instruction itself does not run.
void endRun() {
    machine.quitRequested = 1;
}

template <bool Extended, uint8_t C> void realHandler() {
    if constexpr (Extended)
        realExtended[C - kExtendedFirst]();
    else
        realPlain[C - kPlainFirst]();
}

// An Escape in the answer makes E open the menu, whose pages read keys past the answer. Each
// wait that then finds the queue dry gets the next of these, which between them leave every
// page: 0 the memory editor, Execute Command, the debug-mode page and a key wait, Enter a text
// entry, 1 the main menu. Only inside E, whose waits poll a fixed number of times.
constexpr uint8_t kDryKeys[] = {'0', 13, '1'};
uint32_t dryKeysGiven = 0;

bool answerDryWait(EmptyQueue who) {
    if (who != EmptyQueue::inputWait) return false;
    const uint8_t c = kDryKeys[dryKeysGiven++ % sizeof kDryKeys];
    queueKeyDown(c, c);
    return true;
}

// A key wait, a prompt, the frame wait or the end: answered before it runs.
template <bool Extended, uint8_t C> void waiting() {
    if (budget.waitsLeft == 0) return endRun();
    budget.waitsLeft--;
    prepareAnswer(budget.answers);
    if (C == 'j') machine.frameDelay = std::min(machine.frameDelay, kFrameDelayCap);
    if (C == 'E') {
        dryKeysGiven = 0;
        setEmptyQueueHook(answerDryWait);
    }
    realHandler<Extended, C>();
    if (C == 'E') setEmptyQueueHook(nullptr);
    if (C == 'j') machine.frameTime = machine.ticks;
    if (C == 'E') endRun();
}

template <bool Extended, uint8_t C> void heavy() {
    if (budget.heavyLeft == 0) return endRun();
    budget.heavyLeft--;
    realHandler<Extended, C>();
}

void clockFromTicks() {
    push(machine.ticks);
}

template <bool Extended, uint8_t C> void wrap(InstructionHandler handler) {
    if constexpr (Extended) {
        realExtended[C - kExtendedFirst] = extendedTable[C - kExtendedFirst];
        setExtendedHandler(C, handler);
    } else {
        realPlain[C - kPlainFirst] = plainTable[C - kPlainFirst];
        setPlainHandler(C, handler);
    }
}

template <bool Extended, uint8_t... Cs> void wrapWaits() {
    (wrap<Extended, Cs>(waiting<Extended, Cs>), ...);
}

template <bool Extended, uint8_t... Cs> void wrapHeavy() {
    (wrap<Extended, Cs>(heavy<Extended, Cs>), ...);
}

void installWrappers() {
    wrapWaits<false, 'e', 'I', 'J', 'j', 'E'>();
    wrapWaits<true, 'I'>();
    wrapHeavy<false, 'B', 'C', 'F', 'L', 'R', 'Y', 'Z', 'c', 'f', 'i', 'l'>();
    wrapHeavy<true, 'S', 'X', 'r', 's', 'w'>();
    setPlainHandler('t', clockFromTicks);
}

// ---- the host of both runs ----

// A new size for the grid in use, the cells and the pointer left where they are, as the memory
// editor's Modify Instruction Array leaves them: each side shrinks by r, or grows by r when it
// is no longer than r.
void resizeGrid(uint32_t r) {
    machine.iw = machine.iw > r ? machine.iw - r : machine.iw + r;
    machine.ih = machine.ih > r ? machine.ih - r : machine.ih + r;
}

bool pollFuzzHost() {
    interruptCheck(false);
    if (budget.answers.resize != 0) resizeGrid(budget.answers.resize);
    return true;
}

void showDebugStepBriefly() {
    if (budget.overlaysLeft == 0) return;
    budget.overlaysLeft--;
    presentCanvas(Canvas);
    drawDebugOverlay();
    updateDisplay();
}

// Pauses at every other arrival at a breakpoint, so that both the pause and the pass after it
// are exercised.
bool pauseAtEveryOtherBreakpoint() {
    static uint32_t arrivals = 0;
    return (++arrivals & 1u) == 0;
}

const RunHost kFuzzHost = {
    pollFuzzHost, showDebugStepBriefly,       checkHostInside, nullptr, nullptr,
    nullptr,      pauseAtEveryOtherBreakpoint};

// The run loop in its plainest form: the poll when 4096 passes have run since the
// last (or the work is over the budget), then runStep, then the debug display.
void runStepByStep() {
    hostCheckInsideInstruction = checkHostInside;
    uint32_t sincePoll = 0;
    for (uint32_t step = 0; step < kMaxSteps && machine.quitRequested == 0; step++) {
        if (sincePoll >= kPollThreshold || machine.workCharged > kWorkBudget) {
            sincePoll = 0;
            machine.workCharged = 0;
            pollFuzzHost();
        } else {
            sincePoll++;
        }
        runStep();
        // The one invariant every step must restore; the rest are checked once at the end.
        if (machine.ix >= machine.iw || machine.iy >= machine.ih) std::abort();
        if (machine.debugMode >= 2) showDebugStepBriefly();
    }
    hostCheckInsideInstruction = nullptr;
}

// Reads the case: the start state goes into the machine, the answers to input are returned.
Answers readCase(FuzzReader& in) {
    const uint32_t width = in.twoBytes() % kGridSize + 1;
    const uint32_t height = in.twoBytes();
    const uint8_t direction = in.byte();
    machine.id = direction & 3u;
    const uint8_t stackCount = in.byte() % 9;
    const uint8_t registerCount = in.byte() % 9;
    Answers answers{};
    answers.smallPools = (direction & 4u) != 0;
    const uint8_t buttons = in.byte();
    answers.mouseButtons = buttons & 7u;
    answers.resize = buttons >> 3;
    answers.mouseX = in.byte();
    answers.mouseY = in.byte();
    const uint8_t typedLength = in.byte() % (kLongestAnswer + 1);
    for (uint8_t i = 0; i < typedLength; i++) answers.typed += static_cast<char>(in.byte());
    for (uint8_t i = 0; i < stackCount; i++) push(in.value());
    for (uint8_t i = 0; i < registerCount; i++) {
        const uint32_t selector = in.twoBytes();
        // Mostly the drawing registers 0 to 15, sometimes anywhere in the bank.
        const uint32_t reg = selector < 0x8000 ? selector % 16 : (selector << 5) & kRingMask;
        machine.registers[reg] = in.value();
    }
    const size_t cells = in.size > in.at ? in.size - in.at : 0;
    const size_t rows = height != 0 ? (height - 1) % kGridSize + 1
                                    : std::min<size_t>((cells + width - 1) / width, kGridSize);
    for (size_t i = 0; i < rows * width && in.at < in.size; i++)
        writeGridCell(gridIndex(static_cast<uint32_t>(i % width), static_cast<uint32_t>(i / width)),
                      in.byte());
    machine.iw = width;
    machine.ih = rows == 0 ? 1 : static_cast<uint32_t>(rows);
    return answers;
}

void checkInvariants() {
    bool ok =
        machine.iw >= 1 && machine.iw <= kGridSize && machine.ih >= 1 && machine.ih <= kGridSize &&
        machine.ix < machine.iw && machine.iy < machine.ih && machine.id < 4 && machine.rsp >= 0 &&
        machine.rsp < static_cast<int32_t>(kReturnStackSize) && machine.im >= 0 &&
        machine.im <= 3 && machine.regGroupCount >= 0 && machine.regGroupCount <= kRegGroupMax &&
        screenWidth >= 64 && screenWidth <= 1600 && screenHeight >= 64 && screenHeight <= 1200;
    for (int32_t i = 0; i < kRegGroupMax; i++)
        ok = ok && machine.regGroup[i] >= 0 &&
             machine.regGroup[i] <= static_cast<int32_t>(kRingSize);
    if (!ok) std::abort();
}

// A NaN's sign and payload depend on how the compiler ordered an operation and no program can
// see them (every NaN prints as "nan"), so any two NaNs count as the same value.
bool sameValues(const double* a, const double* b, size_t count) {
    if (std::memcmp(a, b, count * sizeof(double)) == 0) return true;
    for (size_t i = 0; i < count; i++) {
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
    }
    return true;
}

bool sameMachine(const MachineState& a, const MachineState& b) {
    const size_t rest = offsetof(MachineState, hotPadding);
    return sameValues(a.stack, b.stack, kRingSize) &&
           sameValues(a.registers, b.registers, kRingSize) &&
           std::memcmp(reinterpret_cast<const char*>(&a) + rest,
                       reinterpret_cast<const char*>(&b) + rest, sizeof a - rest) == 0;
}

// The same start for both runs: the window, the canvas and the input as a reset leaves them,
// the random sequence where the first run began, and the budgets full.
void startRun(const Answers& answers, const RandomState& random) {
    resetInterpreter();
    resetInput();
    overrideMouse(answers.mouseX, answers.mouseY, answers.mouseButtons);
    randomState = random;
    budget = Budget{answers, kHeavyBudget, kWaitBudget, kOverlaySteps};
}

MachineState start;
MachineState shipped;
std::vector<uint8_t> startGrid(size_t{kGridSize} * kGridSize);
std::vector<uint8_t> shippedGrid(size_t{kGridSize} * kGridSize);

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    openHeadlessWindow();
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    installWrappers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const RandomState random = randomState;
    resetInterpreter();
    FuzzReader in{data, size, 0};
    const Answers answers = readCase(in);
    machine.quitRequested = 0;
    machine.escapeCount = 0;
    machine.workCharged = 0;
    machine.frameTime = 0;
    std::memcpy(&start, &machine, sizeof machine);
    std::copy(gridView, gridView + startGrid.size(), startGrid.begin());

    startRun(answers, random);
    std::memcpy(&machine, &start, sizeof machine);
    // A new grid for the blocks: nothing may stay from an earlier case.
    loadGridCells(startGrid.data());
    limitBlockPools(answers.smallPools ? 2 : 0, answers.smallPools ? 3 * kBlockCap : 0);
    resetRunner();
    if (answers.mouseX & 1)
        setBreakpoint(gridIndex(static_cast<uint32_t>(answers.mouseX) % machine.iw,
                                static_cast<uint32_t>(answers.mouseY) % machine.ih),
                      true);
    for (uint64_t left = kMaxSteps; left > 0;) {
        const RunResult r = runProgram(kFuzzHost, left);
        left -= r.passes;
        if (r.end != RunEnd::paused) break;
    }
    clearBreakpoints();
    checkInvariants();
    std::memcpy(&shipped, &machine, sizeof machine);
    std::copy(gridView, gridView + shippedGrid.size(), shippedGrid.begin());

    startRun(answers, random);
    std::memcpy(&machine, &start, sizeof machine);
    loadGridCells(startGrid.data());
    runStepByStep();
    if (!sameMachine(machine, shipped) ||
        !std::equal(shippedGrid.begin(), shippedGrid.end(), gridView))
        std::abort();
    return 0;
}
