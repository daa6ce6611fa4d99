// Escape and the window's close whatever a program does: spinning, pushing strings forever,
// growing a literal without end, calling itself, drawing or copying a million values at every
// step, waiting for a key, a frame or a prompt. The run loop must notice within one poll
// interval of 4097 instructions, and sooner when the instructions are costly: once the work
// they charge passes the budget, which the bounds below follow. Every wait notices within one
// poll of its own.
//
// A close during a wait ends the process with status 1, so those cases run in a child
// process; the hang guard there and the test's timeout catch a hang, they set no speed.
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "media/window.h"
#include "run_fixture.h"
#include "shell/loader.h"
#include "shell/run_loop.h"
#include "suite_setup.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPollInterval = 4097;
constexpr unsigned kHangGuardSeconds = 60;

class InterruptTest : public RunFixture {
  protected:
    void TearDown() override { resetInput(); }

    // Rows of equal length; the pointer starts at the top left moving right.
    static void setGrid(const std::vector<std::string>& rows) {
        for (uint32_t y = 0; y < rows.size(); y++)
            for (uint32_t x = 0; x < rows[y].size(); x++)
                writeGridCell(gridIndex(x, y), static_cast<uint8_t>(rows[y][x]));
        machine.iw = static_cast<uint32_t>(rows[0].size());
        machine.ih = static_cast<uint32_t>(rows.size());
        machine.ix = machine.iy = 0;
        machine.id = 1;
    }
};

struct Program {
    const char* name;
    std::vector<std::string> rows;
    void (*prepare)();
    uint32_t ticks; // instructions run before the loop ends: exactly when ordinary, else at most
    bool costly;
};

// Ordinary instructions: the poll comes after exactly 4097 of them.
constexpr uint32_t kOrdinary = kPollInterval;

// The most instructions a loop of `passLength` instructions, charging at least `work` per
// pass, runs before the close ends it: the passes until the charge passes the budget, then
// the instruction due at that poll.
constexpr uint32_t costlyBound(uint64_t work, uint32_t passLength) {
    return static_cast<uint32_t>((kWorkBudget / work + 1) * passLength + 1);
}

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

void noPreparation() {}

void hugeRadius() {
    machine.registers[0] = machine.registers[1] = 100;
    machine.registers[5] = 2147483647.0;
}

void largestWindow() {
    machine.registers[0] = 1600;
    machine.registers[1] = 1200;
}

void openLargestWindow() {
    setupScreen(1600, 1200, kWindowCaption);
}

void largestWindowAndHugeRadius() {
    hugeRadius();
    openLargestWindow();
}

void boxOverTheCanvas() {
    machine.registers[6] = machine.registers[7] = 256;
}

void diagonalOfTheLargestWindow() {
    openLargestWindow();
    machine.registers[6] = 1599;
    machine.registers[7] = 1199;
}

void circleInTheLargestWindow() {
    openLargestWindow();
    machine.registers[0] = 800;
    machine.registers[1] = 600;
    machine.registers[5] = 599;
}

void largestWindowShownEveryStep() {
    openLargestWindow();
    machine.debugMode = 2;
}

void ringOfLetters() {
    for (uint32_t i = 0; i < kRingSize; i++) machine.stack[i] = 65.0;
}

constexpr uint64_t kCanvasPixels = 256 * 256;
constexpr uint64_t kLargestPixels = 1600 * 1200;

const Program kBusyPrograms[] = {
    {"spin", {">"}, noPreparation, kOrdinary, false},
    {"string forever", {"X\"ab"}, noPreparation, kOrdinary, false},
    {"endless literal", {"1 "}, noPreparation, kOrdinary, false},
    {"self call", {"00XG"}, noPreparation, kOrdinary, false},
    {"duplicate forever", {"w"}, noPreparation, kOrdinary, false},
    {"turning", {">v", "^<"}, noPreparation, kOrdinary, false},
    {"million copies", {"1000000#Y"}, noPreparation, costlyBound(1000000, 9), true},
    {"copies beyond the ring", {"2147483647#Y"}, noPreparation, costlyBound(kRingSize, 12), true},
    {"whole ring string reversed", {"XS"}, ringOfLetters, costlyBound(kRingSize, 2), true},
    {"disc over the canvas", {"F"}, hugeRadius, costlyBound(kCanvasPixels, 1), true},
    {"box over the canvas", {"B"}, boxOverTheCanvas, costlyBound(kCanvasPixels, 1), true},
    {"resizing to the largest window", {"l"}, largestWindow, costlyBound(kLargestPixels, 1), true},
    {"redrawing the largest window",
     {"lR"},
     largestWindow,
     costlyBound(2 * kLargestPixels, 2),
     true},
    {"clearing the largest window",
     {"lc"},
     largestWindow,
     costlyBound(2 * kLargestPixels, 2),
     true},
    {"disc over the largest window",
     {"F"},
     largestWindowAndHugeRadius,
     costlyBound(kLargestPixels, 1),
     true},
    {"diagonals of the largest window",
     {"L"},
     diagonalOfTheLargestWindow,
     costlyBound(1600, 1),
     true},
    {"circles in the largest window",
     {"C"},
     circleInTheLargestWindow,
     costlyBound(8 * 600, 1),
     true},
    {"largest window shown at every step",
     {">"},
     largestWindowShownEveryStep,
     costlyBound(kLargestPixels, 1),
     true},
};

class CloseWhileBusyTest : public InterruptTest, public ::testing::WithParamInterface<Program> {};

TEST_P(CloseWhileBusyTest, RunLoopEndsWithinOnePollInterval) {
    const Program& p = GetParam();
    setGrid(p.rows);
    p.prepare();
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(runLoop(), 0);
    if (p.costly)
        EXPECT_LE(machine.ticks, p.ticks);
    else
        EXPECT_EQ(machine.ticks, p.ticks);
}

INSTANTIATE_TEST_SUITE_P(Programs, CloseWhileBusyTest, ::testing::ValuesIn(kBusyPrograms),
                         caseName<Program>);

// In the menu: 5 for the debugging options, 1 for "Show Info At Redraw"; then the close.
void queueMenuChoiceAndClose() {
    ASSERT_TRUE(queueKeyPress('5', '5'));
    ASSERT_TRUE(queueKeyPress('1', '1'));
    ASSERT_TRUE(queueQuit());
}

// The menu takes the keys and the loop's later polls find the close; up to four polls run.
TEST_F(InterruptTest, EscapeOpensTheMenuWithinOnePollInterval) {
    const Program programs[] = {
        {"spin", {">"}, noPreparation, 4 * kPollInterval, false},
        {"clearing the largest window",
         {"lc"},
         largestWindow,
         4 * costlyBound(2 * kLargestPixels, 2),
         true},
    };
    for (const Program& p : programs) {
        SCOPED_TRACE(p.name);
        SetUp();
        setGrid(p.rows);
        p.prepare();
        holdKey(kKeyEscape, true);
        queueMenuChoiceAndClose();
        EXPECT_EQ(runLoop(), 0);
        EXPECT_EQ(machine.debugMode, 1);
        EXPECT_LE(machine.ticks, p.ticks);
    }
}

// Every set-up of the window used to empty SDL's event queue, so a program resizing at every
// step never saw the close, nor a key.
TEST_F(InterruptTest, ResizingTheWindowKeepsQueuedEvents) {
    ASSERT_TRUE(queueKeyPress('a', 'a'));
    ASSERT_TRUE(queueQuit());
    setupScreen(1600, 1200, kWindowCaption);
    setupScreen(1600, 1200, kWindowCaption);
    setupScreen(640, 480, kWindowCaption);
    EXPECT_FALSE(pollEvent(false)); // the key-down
    EXPECT_FALSE(pollEvent(false)); // the key-up
    EXPECT_TRUE(pollEvent(false));
}

TEST_F(InterruptTest, CloseDuringEndInPlaceEndsTheRunLoop) {
    setGrid({"E"});
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(runLoop(), 0);
    EXPECT_EQ(machine.ticks, 1u);
}

TEST_F(InterruptTest, EscapeDuringEndInPlaceOpensTheMenu) {
    setGrid({"E"});
    holdKey(kKeyEscape, true);
    ASSERT_TRUE(queueKeyPress('5', '5'));
    ASSERT_TRUE(queueKeyPress('2', '2'));
    runStep();
    EXPECT_EQ(machine.debugMode, 2);
    EXPECT_EQ(machine.ix, 0u);
}

// The waits poll on their own; a close seen there ends the process with status 1.
struct Wait {
    const char* name;
    std::vector<std::string> rows;
    bool escapeInstead; // Escape held when an event comes, in place of the close
    int32_t debugMode;
};

const Wait kWaits[] = {
    {"key wait", {"e"}, false, 0},
    {"frame wait", {"2147483647#Xjj"}, false, 0},
    {"character prompt", {"1I"}, false, 0},
    {"number prompt", {"3J"}, false, 0},
    {"text prompt", {"4XI"}, false, 0},
    {"character prompt with Escape", {"1I"}, true, 0},
    {"number prompt with Escape", {"3J"}, true, 0},
    {"text prompt with Escape", {"4XI"}, true, 0},
    {"step by step debugging", {">"}, false, 3},
};

void PrintTo(const Wait& w, std::ostream* os) {
    *os << w.name;
}

class CloseWhileWaitingTest : public InterruptTest, public ::testing::WithParamInterface<Wait> {};

TEST_P(CloseWhileWaitingTest, EndsTheProcessAtOnce) {
    const Wait& w = GetParam();
    EXPECT_EXIT(
        {
            startHangGuard(kHangGuardSeconds);
            setGrid(w.rows);
            machine.debugMode = w.debugMode;
            if (w.escapeInstead) {
                holdKey(kKeyEscape, true);
                queueKeyPress('a', 'a');
            } else {
                queueQuit();
            }
            runLoop();
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

INSTANTIATE_TEST_SUITE_P(Waits, CloseWhileWaitingTest, ::testing::ValuesIn(kWaits), caseName<Wait>);

// A stack string round the whole ring draws 2^20 characters in one instruction, up to a
// quarter of a second, and polling by instruction count alone kept the close waiting for
// 4097 of them: some twenty minutes. The text looks at the host as it goes and stops at the
// close, the loop ending before anything else runs. Status 0 only if the close ended the
// loop within that first text.
TEST_F(InterruptTest, CloseTakesEffectSoonDuringWholeRingText) {
    EXPECT_EXIT(
        {
            startHangGuard(kHangGuardSeconds);
            setGrid({"Xr"});
            ringOfLetters();
            queueQuit();
            runLoop();
            _exit(machine.ticks == 2 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// The text's own looks at the host must leave Escape to the loop, whose poll comes as soon
// as the text ends, for the menu cannot open halfway through it. The menu's keys and then
// the close come only once the first text is done, when the menu asks for them.
bool answerTheMenuAfterTheFirstText(EmptyQueue who) {
    static bool answered = false;
    if (who != EmptyQueue::inputWait || machine.ticks < 2 || answered) return false;
    answered = true;
    queueMenuChoiceAndClose();
    return true;
}

TEST_F(InterruptTest, EscapeDuringWholeRingTextOpensTheMenuRightAfterIt) {
    EXPECT_EXIT(
        {
            startHangGuard(kHangGuardSeconds);
            setGrid({"Xr"});
            ringOfLetters();
            holdKey(kKeyEscape, true);
            setEmptyQueueHook(answerTheMenuAfterTheFirstText);
            runLoop();
            // The menu opened after the first text; the close came during the second.
            _exit(machine.debugMode == 1 && machine.ticks == 4 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
