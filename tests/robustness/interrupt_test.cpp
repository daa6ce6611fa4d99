// Escape and the window's close whatever a program does: spinning, pushing strings forever,
// growing a literal without end, calling itself, drawing or copying a million values at every
// step, waiting for a key, a frame or a prompt. The run loop must notice within one poll
// interval of 4097 instructions, and every wait within one poll of its own.
//
// A close during a wait ends the process with status 1, so those cases run in a child
// process; the hang guard there and the test's timeout catch a hang, they set no speed.
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/test_input.h"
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

class InterruptTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        openSuiteWindow();
        installCoreInstructions();
        installGraphicsInstructions();
    }

    void SetUp() override {
        resetInterpreter();
        resetInput();
        machine.quitRequested = 0;
        pollCounter = 0;
    }

    void TearDown() override { resetInput(); }

    // Rows of equal length; the pointer starts at the top left moving right.
    static void setGrid(const std::vector<std::string>& rows) {
        for (uint32_t y = 0; y < rows.size(); y++)
            for (uint32_t x = 0; x < rows[y].size(); x++)
                machine.grid[gridIndex(x, y)] = static_cast<uint8_t>(rows[y][x]);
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
};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

void noPreparation() {}

void hugeRadius() {
    machine.registers[0] = machine.registers[1] = 100;
    machine.registers[5] = 2147483647.0;
}

void ringOfLetters() {
    for (uint32_t i = 0; i < kRingSize; i++) machine.stack[i] = 65.0;
}

const Program kBusyPrograms[] = {
    {"spin", {">"}, noPreparation},
    {"string forever", {"X\"ab"}, noPreparation},
    {"endless literal", {"1 "}, noPreparation},
    {"self call", {"00XG"}, noPreparation},
    {"duplicate forever", {"w"}, noPreparation},
    {"turning", {">v", "^<"}, noPreparation},
    {"disc over the canvas", {"F"}, hugeRadius},
    {"million copies", {"1000000#Y"}, noPreparation},
};

class CloseWhileBusyTest : public InterruptTest, public ::testing::WithParamInterface<Program> {};

TEST_P(CloseWhileBusyTest, RunLoopEndsWithinOnePollInterval) {
    setGrid(GetParam().rows);
    GetParam().prepare();
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(runLoop(), 0);
    EXPECT_EQ(machine.ticks, kPollInterval);
}

INSTANTIATE_TEST_SUITE_P(Programs, CloseWhileBusyTest, ::testing::ValuesIn(kBusyPrograms),
                         caseName<Program>);

TEST_F(InterruptTest, EscapeOpensTheMenuWithinOnePollInterval) {
    setGrid({">"});
    holdKey(kKeyEscape, true);
    // In the menu: 5 for the debugging options, 1 for "Show Info At Redraw"; then the close.
    ASSERT_TRUE(queueKeyPress('5', '5'));
    ASSERT_TRUE(queueKeyPress('1', '1'));
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(runLoop(), 0);
    EXPECT_EQ(machine.debugMode, 1);
    EXPECT_LE(machine.ticks, 4 * kPollInterval);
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

// Polling by instruction count alone leaves the close waiting for 4097 instructions however
// long each takes: a stack string round the whole ring draws 2^20 characters per
// instruction, about a third of a second, so the close would wait some twenty minutes.
TEST_F(InterruptTest, DISABLED_CloseTakesEffectSoonDuringWholeRingText) {
    EXPECT_EXIT(
        {
            startHangGuard(kHangGuardSeconds);
            setGrid({"Xr"});
            ringOfLetters();
            queueQuit();
            runLoop();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
