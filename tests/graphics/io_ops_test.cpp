// The instructions that wait on the user or the clock, driven by events queued on SDL's own
// queue: the mouse, the key wait, the prompts of I, J and XI, the clock, the frame wait (its
// pacing and the clock's wrap) and E, which stays put, opens the menu and ends on a close.
// The paths that end the interpreter run in a child process.
#include "ops_fixture.h"

#include "graphics/graphics_units.h"
#include "media/events.h"
#include "shell/text_print.h"

#include <string>

namespace {

constexpr int32_t kEnter = 13;

// Queues `text` as typed keystrokes, then Enter. Letters use their own code as the key.
void type(const std::string& text) {
    for (char ch : text) ASSERT_TRUE(queueKeyPress(static_cast<unsigned char>(ch), ch));
    ASSERT_TRUE(queueKeyPress(kEnter, kEnter));
}

using InputOpsTest = OpsTest;

TEST_F(InputOpsTest, MousePositionAndButtons) {
    overrideMouse(30, 40, 0);
    run("M");
    EXPECT_EQ(top(2), (std::vector<double>{30, 40}));
    struct Case {
        uint8_t mask;
        double left, right;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {4, 0, 1}, {5, 1, 1}, {2, 0, 0}};
    for (const Case& c : cases) {
        overrideMouse(0, 0, c.mask);
        run("m");
        EXPECT_EQ(top(2), (std::vector<double>{c.left, c.right})) << int{c.mask};
    }
}

TEST_F(InputOpsTest, KeyWaitEndsOnAKeyPressNotOnAClick) {
    ASSERT_TRUE(queueMouseButton(1, true, 5, 5));
    ASSERT_TRUE(queueKeyUp('q'));
    ASSERT_TRUE(queueKeyDown('q', 'q'));
    run("e");
    EXPECT_FALSE(pollEvent(false)); // the key-down was the last event queued
}

TEST_F(InputOpsTest, EntriesPushWhatWasTyped) {
    struct Case {
        const char* code;
        std::string typed;
        std::vector<double> want; // top first, down to the 42 beneath
    };
    const Case cases[] = {
        {"3I", "ab cd", {97, 42}},
        {"1I", "   ", {0, 42}},
        {"2I", "", {0, 42}},
        {"3J", "  -12.5e1x", {-125, 42}},
        {"6J", "abc", {0, 42}},
        {"4J", ".5", {0.5, 42}},
        {"3XI", "ab cd", {97, 98, 0, 42}},
        {"5XI", "  Hi!", {72, 105, 33, 0, 42}},
        {"4XI", "", {0, 42}},
    };
    for (const Case& c : cases) {
        resetMachine();
        push(42);
        type(c.typed);
        run(c.code);
        EXPECT_EQ(top(c.want.size()), c.want) << c.code << " \"" << c.typed << "\"";
    }
}

TEST_F(InputOpsTest, PromptsFollowTheSelectorAtThePositionInThePenColour) {
    struct Case {
        double selector;
        const char* prompt[3]; // I, J, XI
    };
    const Case cases[] = {
        {1, {">", ">", ">"}},
        {2, {"]", "]", "]"}},
        {3, {"enter char: ", "enter number: ", "enter text: "}},
        {4, {"please enter a character: ", "please enter a number: ", "please enter a text: "}},
        {5, {"enter key: ", "enter value: ", "enter string: "}},
        {6, {"please enter a key: ", "please enter a value: ", "please enter a string: "}},
        {3.9, {"enter char: ", "enter number: ", "enter text: "}},
        {4294967297.0, {">", ">", ">"}}, // toUint32 keeps the low 32 bits
        {0, {"", "", ""}},
        {7, {"", "", ""}},
        {-1, {"", "", ""}},
    };
    const char* const codes[3] = {"I", "J", "XI"};
    const RgbColor pen(255, 44, 255);
    for (const Case& c : cases) {
        for (int kind = 0; kind < 3; kind++) {
            // The prompt goes at the coordinates of registers 0 and 1: -16 is column 240.
            resetMachine();
            machine.registers[0] = -16;
            machine.registers[1] = 8;
            machine.registers[3] = 300;
            machine.registers[4] = -1;
            presentCanvas(Canvas);
            printText(c.prompt[kind], 240, 8, pen, false, colours::black);
            std::vector<uint32_t> want;
            captureScreen(want);

            presentCanvas(Canvas);
            push(c.selector);
            type("");
            run(codes[kind]);
            std::vector<uint32_t> shown;
            captureScreen(shown);
            EXPECT_TRUE(shown == want) << codes[kind] << " with selector " << c.selector;
        }
    }
}

// SDL keeps a thread of its own, so the children start afresh instead of forking as they are.
class EndingDeathTest : public OpsTest {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        OpsTest::SetUp();
    }
};

using InputOpsDeathTest = EndingDeathTest;

TEST_F(InputOpsDeathTest, WindowCloseDuringAnEntryOrAKeyWaitEndsTheInterpreter) {
    EXPECT_EXIT(
        {
            queueQuit();
            type("5"); // what a wait that missed the close would return with
            run("3J");
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            queueQuit();
            queueKeyPress('q', 'q');
            run("e");
        },
        ::testing::ExitedWithCode(1), "");
}

using TimeOpsTest = OpsTest;

TEST_F(TimeOpsTest, ClockIsPushed) {
    const uint32_t before = getTicks();
    run("t");
    const uint32_t after = getTicks();
    EXPECT_GE(stackAt(0), before);
    EXPECT_LE(stackAt(0), after);
}

TEST_F(TimeOpsTest, FrameDelayPassesInUnsignedArithmetic) {
    struct Case {
        uint32_t now, frameTime, delay;
        bool passed;
    };
    const Case cases[] = {
        {100, 95, 5, true},
        {100, 96, 5, false},
        {100, 100, 0, true},
        // Across the wrap of the millisecond clock.
        {5, 4294967291u, 10, true},
        {4, 4294967291u, 10, false},
        {0, 4294967295u, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameDelayPassed(c.now, c.frameTime, c.delay), c.passed)
            << c.now << " - " << c.frameTime << " against " << c.delay;
}

TEST_F(TimeOpsTest, FrameWaitMeasuresAcrossTheClockWrap) {
    // The previous frame was taken just before the clock wrapped, so its 5 ms passed long
    // ago. The wait returns without polling: the close request queued stays queued.
    machine.frameTime = 4294967296.0 - 1000;
    ASSERT_TRUE(queueQuit());
    const uint32_t before = getTicks();
    run("j");
    EXPECT_GE(machine.frameTime, before);
    EXPECT_LE(machine.frameTime, getTicks());
    EXPECT_TRUE(pollEvent(false));
}

TEST_F(TimeOpsTest, FrameWaitPacesFramesFromTheLastOne) {
    machine.frameDelay = 30;
    const uint32_t start = getTicks();
    machine.frameTime = start;
    run("j");
    const double first = machine.frameTime;
    EXPECT_GE(first, start + 30.0);
    run("j"); // the next frame is paced from the end of the previous wait
    EXPECT_GE(machine.frameTime, first + 30.0);

    machine.frameDelay = 0;
    ASSERT_TRUE(queueQuit());
    run("j"); // no delay: no wait and no poll
    EXPECT_TRUE(pollEvent(false));
}

using TimeOpsDeathTest = EndingDeathTest;

TEST_F(TimeOpsDeathTest, WindowCloseDuringAFrameWaitEndsTheInterpreter) {
    EXPECT_EXIT(
        {
            machine.frameDelay = 3000; // bounded, so a wait that missed the close fails
            machine.frameTime = getTicks();
            queueQuit();
            run("j");
        },
        ::testing::ExitedWithCode(1), "");
}

using EndTest = OpsTest;

TEST_F(EndTest, EndStaysOnItsCell) {
    run("1E", 12);
    EXPECT_EQ(machine.ix, 1u);
    EXPECT_EQ(machine.iy, 0u);
    EXPECT_EQ(machine.sp, 1u); // the 1 ran once
    EXPECT_EQ(machine.ticks, 12u);
    EXPECT_EQ(machine.quitRequested, 0);
}

TEST_F(EndTest, WindowCloseRequestsTheEndOfTheRunLoop) {
    ASSERT_TRUE(queueQuit());
    run("1E");
    EXPECT_EQ(machine.quitRequested, 1);
    EXPECT_EQ(machine.ix, 1u);
}

TEST_F(EndTest, EscapeOpensTheMenu) {
    // Escape goes down (and stays down) and opens the menu; 5 then 2 choose debug mode 2.
    overrideKeyTable();
    ASSERT_TRUE(queueKeyDown(kKeyEscape, 27));
    ASSERT_TRUE(queueKeyPress('5', '5'));
    ASSERT_TRUE(queueKeyPress('2', '2'));
    run("1E");
    EXPECT_EQ(machine.debugMode, 2);
    EXPECT_EQ(machine.ix, 1u);
    EXPECT_EQ(machine.quitRequested, 0);
}

} // namespace
