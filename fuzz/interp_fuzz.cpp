// Fuzz target for the whole interpreter: a fuzzed grid runs from fuzzed registers and a
// fuzzed stack, with every instruction installed, drawing, text, prompts and window-size
// changes included, under SDL's dummy driver.
//
// Input layout, read front to back (bytes past the end read as 0, so every input is a case):
//   2 bytes   grid width - 1, little-endian, modulo 1024
//   1 byte    start direction (low 2 bits)
//   1 byte    number of stack values to push (modulo 9)
//   1 byte    number of registers to set (modulo 9)
//   3 bytes   mouse buttons (1 left, 2 middle, 4 right), mouse x, mouse y
//   1 byte    length of the typed answer (modulo 5), then that many characters
//   values    the stack values, then per register a 2-byte selector and a value
//   the rest  the grid, row by row
// A value is one byte b, which stands for b - 64 when below 240, or else is followed by the
// 8 bytes of a double, which reach NaN, infinities and the range edges.
//
// The run mimics the run loop: the host poll every 4097 steps and the debug overlay after each
// step in debug modes 2 and 3 (for the first steps only; mode 3's key wait is left out). It is
// bounded so that no input hangs the fuzzer: at most kMaxSteps steps, kHeavyBudget
// instructions whose cost grows with their operands or the window, and kWaitBudget waits.
// Each key wait and prompt is answered just before it runs: the typed answer and Enter are
// queued, so a prompt always ends. A frame wait has its delay cut to 2 ms, and the run stops
// at the first E, which would otherwise hold the pointer for good. After the run the
// machine's invariants must hold.
#include "graphics/canvas.h"
#include "graphics/graphics_ops.h"
#include "headless.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "shell/loader.h"
#include "shell/overlay.h"
#include "shell/shell_host.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kMaxSteps = 10000;
constexpr uint32_t kHeavyBudget = 8;
constexpr uint32_t kWaitBudget = 2;
// A prompt takes one queued event per 5 ms, so answers stay short.
constexpr uint8_t kLongestAnswer = 4;
constexpr uint32_t kOverlaySteps = 64;
constexpr uint32_t kPollThreshold = 4096;
constexpr double kFrameDelayCap = 2.0;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at;

    uint8_t byte() { return at < size ? data[at++] : 0; }

    double value() {
        const uint8_t b = byte();
        if (b < 240) return static_cast<double>(b) - 64.0;
        uint8_t raw[8];
        for (uint8_t& r : raw) r = byte();
        double v;
        std::memcpy(&v, raw, sizeof v);
        return v;
    }
};

struct Answers {
    std::string typed;
    int32_t mouseX, mouseY;
    uint8_t mouseButtons;
};

// What the next step will run: a plain or an extended instruction, or neither (string mode,
// where only the cheap flow characters act).
enum class Kind { plain, extended, none };

struct Next {
    Kind kind;
    uint8_t c;
};

Next peekNext() {
    const uint8_t c = machine.grid[gridIndex(machine.ix, machine.iy)];
    if (machine.im == 0) return {Kind::plain, c};
    if (machine.im == 1) return {Kind::extended, c};
    return {Kind::none, c};
}

bool oneOf(const Next& n, Kind kind, const char* set) {
    return n.kind == kind && n.c != 0 && std::strchr(set, n.c) != nullptr;
}

bool waits(const Next& n) {
    return oneOf(n, Kind::plain, "eIJjE") || oneOf(n, Kind::extended, "I");
}

bool heavy(const Next& n) {
    return oneOf(n, Kind::plain, "BCFLRYZcfil") || oneOf(n, Kind::extended, "SXrsw");
}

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

// Reads the case: the start state goes into the machine, the answers to input are returned.
Answers readCase(Reader& in) {
    const uint32_t low = in.byte();
    const uint32_t width = ((low | static_cast<uint32_t>(in.byte()) << 8) % kGridSize) + 1;
    machine.id = in.byte() & 3u;
    const uint8_t stackCount = in.byte() % 9;
    const uint8_t registerCount = in.byte() % 9;
    Answers answers{};
    answers.mouseButtons = in.byte() & 7u;
    answers.mouseX = in.byte();
    answers.mouseY = in.byte();
    const uint8_t typedLength = in.byte() % (kLongestAnswer + 1);
    for (uint8_t i = 0; i < typedLength; i++) answers.typed += static_cast<char>(in.byte());
    for (uint8_t i = 0; i < stackCount; i++) push(in.value());
    for (uint8_t i = 0; i < registerCount; i++) {
        const uint32_t low2 = in.byte();
        const uint32_t selector = low2 | static_cast<uint32_t>(in.byte()) << 8;
        // Mostly the drawing registers 0 to 15, sometimes anywhere in the bank.
        const uint32_t reg = selector < 0x8000 ? selector % 16 : (selector << 5) & kRingMask;
        machine.registers[reg] = in.value();
    }
    const size_t cells = in.size > in.at ? in.size - in.at : 0;
    const size_t rows = std::min<size_t>((cells + width - 1) / width, kGridSize);
    for (size_t i = 0; i < rows * width && in.at < in.size; i++)
        machine
            .grid[gridIndex(static_cast<uint32_t>(i % width), static_cast<uint32_t>(i / width))] =
            in.byte();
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    openHeadlessWindow();
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetInterpreter();
    resetInput();
    machine.quitRequested = 0;
    machine.escapeCount = 0;
    Reader in{data, size, 0};
    const Answers answers = readCase(in);
    overrideMouse(answers.mouseX, answers.mouseY, answers.mouseButtons);

    uint32_t heavyLeft = kHeavyBudget;
    uint32_t waitsLeft = kWaitBudget;
    uint32_t pollCount = 0;
    for (uint32_t step = 0; step < kMaxSteps && machine.quitRequested == 0; step++) {
        if (++pollCount > kPollThreshold) {
            pollCount = 0;
            interruptCheck(false);
        }
        const Next next = peekNext();
        if (waits(next)) {
            if (waitsLeft-- == 0) break;
            prepareAnswer(answers);
            if (next.c == 'j') machine.frameDelay = std::min(machine.frameDelay, kFrameDelayCap);
        }
        if (heavy(next) && heavyLeft-- == 0) break;
        runStep();
        if (oneOf(next, Kind::plain, "E")) break;
        if (machine.debugMode >= 2 && step < kOverlaySteps) {
            presentCanvas(Canvas);
            drawDebugOverlay();
            updateDisplay();
        }
        // The one invariant every step must restore; the rest are checked once at the end.
        if (machine.ix >= machine.iw || machine.iy >= machine.ih) std::abort();
    }
    checkInvariants();
    return 0;
}
