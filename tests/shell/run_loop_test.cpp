// The run loop: the poll every 4097 instructions and what it finds, the debug modes, and the
// exit statuses of the ways a run ends.
#include "shell/run_loop.h"

#include "graphics/canvas.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/test_input.h"
#include "shell_fixture.h"

#include <cstdlib>

namespace {

class RunLoopTest : public ShellTest {
  protected:
    // Starts the interpreter on a program; the quote increments the top of the stack, the
    // apostrophe decrements it, so the top counts what ran.
    void start(const std::string& program) {
        startInterpreter(writeFile("program.txt", program).c_str());
    }
};

TEST_F(RunLoopTest, ACloseRequestEndsTheLoopAfterTheInstructionDueAtThePoll) {
    start("\"");
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(runLoop(), 0);
    EXPECT_EQ(machine.ticks, 4097u);
    EXPECT_EQ(machine.stack[0], 4097);
    machine.quitRequested = 0;
}

TEST_F(RunLoopTest, TheMenuOpensBeforeTheInstructionDueAtThePoll) {
    // Row 0 counts up, row 1 counts down; the pointer stays in its row. The menu moves it to
    // row 1, and the count shows that the instruction due at the poll ran there.
    start("\"\n'");
    holdKey(kKeyEscape, true);
    setScript({releaseEscape(), typeKeys("4"), typeKeys("7"), typeKeys("0\r1\r1\r"), atWait([] {
                   typeKeys("0")();
                   queueQuit();
               })});
    EXPECT_EQ(runLoop(), 0);
    EXPECT_TRUE(scriptFinished());
    // 4096 up before the menu, then 4098 down until the next poll, 4097 later, takes the quit.
    EXPECT_EQ(machine.stack[0], -2);
    EXPECT_EQ(machine.ticks, 8194u);
    EXPECT_EQ(machine.iy, 1u);
    machine.quitRequested = 0;
}

TEST_F(RunLoopTest, EscapeHeldOpensTheMenuOnce) {
    start("\"");
    holdKey(kKeyEscape, true);
    setScript({atWait([] {
                   typeKeys("1")();
                   queueQuit();
               }),
               atWait([] {
                   ADD_FAILURE() << "the menu opened again";
                   typeKeys("1")();
               })});
    EXPECT_EQ(runLoop(), 0);
    EXPECT_FALSE(scriptFinished());
    EXPECT_EQ(machine.ticks, 8194u);
    machine.quitRequested = 0;
}

TEST_F(RunLoopTest, ModeThreeShowsTheCanvasAndOverlayAndWaitsAfterEveryInstruction) {
    start("\"");
    machine.debugMode = 3;
    Canvas[220 * 256 + 200] = 0xFF00FF;
    ScreenCopy first, second;
    // A key wait sleeps once more after it has taken its key, hence the empty step.
    setScript(
        {copyScreenInto(first), typeKeys("x"), atWait([] {}), copyScreenInto(second), atWait([] {
             machine.quitRequested = 1;
             typeKeys("y")();
         })});
    EXPECT_EQ(runLoop(), 0);
    EXPECT_TRUE(scriptFinished());
    EXPECT_EQ(machine.ticks, 2u);
    EXPECT_EQ(readText(first, 0, 32, 8, colours::yellow), "ticks:  ");
    EXPECT_EQ(readText(first, 48, 32, 2, colours::white), "1 ");
    EXPECT_EQ(readText(second, 48, 32, 2, colours::white), "2 ");
    EXPECT_EQ(readText(second, 0, 152, 6, colours::green), "2.0000");
    EXPECT_EQ(first.at(220, 200), 0xFF00FFu);
    machine.quitRequested = 0;
}

TEST_F(RunLoopTest, ModeTwoShowsTheOverlayWithoutWaiting) {
    start("\"");
    machine.debugMode = 2;
    Canvas[220 * 256 + 200] = 0xFF00FF;
    setScript({atWait([] { ADD_FAILURE() << "mode 2 waited"; })});
    ASSERT_TRUE(queueQuit());
    EXPECT_EQ(runLoop(), 0);
    // The loop ends at its first look at the host, however soon the redraws bring it; the
    // overlay shown last counts every instruction up to there.
    EXPECT_GE(machine.ticks, 2u);
    EXPECT_LE(machine.ticks, 4097u);
    const std::string count = std::to_string(machine.ticks) + " ";
    const ScreenCopy s = copyScreen();
    EXPECT_EQ(readText(s, 48, 32, static_cast<int32_t>(count.size()), colours::white), count);
    EXPECT_EQ(s.at(220, 200), 0xFF00FFu);
    machine.quitRequested = 0;
}

TEST_F(RunLoopTest, ClosingTheWindowWhileRunningExitsWithStatusZero) {
    EXPECT_EXIT_STATUS(
        {
            start("v>");
            queueQuit();
            std::exit(runLoop());
        },
        0);
}

TEST_F(RunLoopTest, MenuExitAndClosesDuringWaitsExitWithStatusOne) {
    EXPECT_EXIT_STATUS(
        {
            start("\"");
            holdKey(kKeyEscape, true);
            setScript({releaseEscape(), typeKeys("2")});
            runLoop();
        },
        1);
    EXPECT_EXIT_STATUS(
        {
            start("\"");
            machine.debugMode = 3;
            setScript({typeKeys("x"), closeWindow()});
            runLoop();
        },
        1);
}

} // namespace
