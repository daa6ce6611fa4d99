// Going back in a run's history (interp/history.h) with every instruction and the shell: the
// exactness property of back_property.h on a table of programs that read each kind of input
// and change each part of the state, and on seeded random programs; a clock read with the
// real clock replays its values; a run from the past forks; the R marks and the breakpoints
// are found again; the budget thins the checkpoints and keeps the start reachable.
#include "back_property.h"

#include "graphics/graphics_ops.h"
#include "interp/breakpoints.h"
#include "interp/history.h"
#include "media/clock.h"
#include "media/events.h"
#include "shell/shell_host.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class HistoryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setupScreen(256, 256, "history");
        installCoreInstructions();
        installGraphicsInstructions();
        installShellHost();
    }
    void TearDown() override {
        detachHistory();
        setCheckpointSpacing(0);
        useVirtualClock(false);
        resetInput();
    }
};

BackCase caseOf(const std::string& text, uint32_t width, uint64_t steps, uint64_t back,
                uint64_t spacing, size_t budget = kDefaultHistoryBudget, uint64_t chunk = 0) {
    return BackCase{
        std::vector<uint8_t>(text.begin(), text.end()), width, steps, back, spacing, budget, chunk};
}

struct NamedCase {
    const char* name;
    const char* program; // one row
    uint64_t steps, back, spacing;
};

// Each reads one kind of input or changes one part of the state, in a loop along its row.
const NamedCase kCases[] = {
    {"clock", "t)u", 50000, 12345, 5000},
    {"random numbers", "K)uk)u", 50000, 1, 4096},
    {"mouse", "M)u)um)u)u", 60000, 20000, 8000},
    {"key waits", "e1)u", 3000, 700, 400},
    {"prompts for numbers and characters", "1J)u2I)u", 2000, 333, 300},
    {"prompt for a text", "1XIDDD", 1500, 20, 200},
    {"frame waits", "5Xjj1)u", 5000, 999, 700},
    {"redraws", "K)uK)uK)uK)uKPR", 40000, 4321, 3000},
    {"grid writes", "K9*o3K*oQ", 60000, 30000, 2500},
    {"window sizes", "K99*)K99*)l", 20000, 5555, 1500},
    {"boxes and discs", "K)uK)uBF", 20000, 777, 2000},
    {"debug modes 2 and 3", "UUK)u", 3000, 400, 500},
    {"register groups", "K9*o)u5a", 30000, 10000, 2000},
};

TEST_F(HistoryTest, GoingBackGivesTheShorterRunForEveryKindOfInputAndState) {
    for (const NamedCase& c : kCases) {
        const std::string text = c.program;
        // Back by the case's own count, by everything from a run handed over in small pieces,
        // and by nothing.
        const uint64_t backs[][2] = {{c.back, 0}, {c.steps, 777}, {0, 0}};
        for (const auto& [back, chunk] : backs)
            EXPECT_EQ(checkGoingBack(caseOf(text, static_cast<uint32_t>(text.size()), c.steps, back,
                                            c.spacing, kDefaultHistoryBudget, chunk)),
                      "")
                << c.name << ", back " << back;
    }
    // Attached, with no pass run yet: the moment it stands at is there to go to.
    EXPECT_EQ(checkGoingBack(caseOf("t)u", 3, 0, 0, 1000)), "") << "a run of no passes";
}

// Every printable character, with more of the ones that steer the pointer.
TEST_F(HistoryTest, GoingBackGivesTheShorterRunForRandomPrograms) {
    std::mt19937 random(2027);
    for (int i = 0; i < 120; i++) {
        const uint32_t width = random() % 12 + 2;
        const uint32_t rows = random() % 6 + 1;
        std::string text;
        for (uint32_t j = 0; j < width * rows; j++)
            text +=
                random() % 4 == 0 ? "<>^v?"[random() % 5] : static_cast<char>(' ' + random() % 95);
        const uint64_t steps = random() % 20000 + 1;
        const uint64_t back = random() % (steps + 1);
        const uint64_t spacing = random() % 5000 + 1;
        const uint64_t chunk = random() % 2 == 0 ? 0 : random() % 3000 + 1;
        EXPECT_EQ(
            checkGoingBack(caseOf(text, width, steps, back, spacing, kDefaultHistoryBudget, chunk)),
            "")
            << "seed case " << i << ": " << text << " steps " << steps << " back " << back;
    }
}

// 8 MB is less than one checkpoint: the history keeps at most two, then one as its start.
TEST_F(HistoryTest, ABudgetBelowTheStateThinsTheCheckpointsAndMovesTheStart) {
    const std::string text = "K)uK)uKPR";
    EXPECT_EQ(checkGoingBack(caseOf(text, 9, 40000, 30000, 2000, size_t{8} << 20)), "");
    EXPECT_EQ(checkGoingBack(caseOf(text, 9, 40000, 100, 2000, size_t{8} << 20)), "");
    // A budget of several checkpoints keeps the start and thins the middle.
    EXPECT_EQ(checkGoingBack(caseOf(text, 9, 200000, 150000, 1000, size_t{80} << 20)), "");
    EXPECT_LE(historyFigures().bytes, size_t{80} << 20);
}

// With the real clock two runs read different times: only the log can give the same ones.
TEST_F(HistoryTest, TheRealClockReplaysTheTimesItGave) {
    const BackCase c = caseOf("t)u", 3, 0, 0, 3000);
    backproperty::startCase(c);
    useVirtualClock(false);
    attachHistory(0);
    setCheckpointSpacing(3000);
    backproperty::runFor(20000, 0);
    const backproperty::Snapshot middle = backproperty::takeSnapshot();
    sleepMilliseconds(3);
    backproperty::runFor(20000, 0);
    const backproperty::Snapshot last = backproperty::takeSnapshot();
    ASSERT_TRUE(historyGoTo(20000));
    EXPECT_TRUE(backproperty::takeSnapshot() == middle);
    ASSERT_TRUE(historyGoTo(40000));
    EXPECT_TRUE(backproperty::takeSnapshot() == last);
    EXPECT_FALSE(historyFigures().outOfStep);
}

TEST_F(HistoryTest, RunningOnFromThePastForksAndDropsTheLaterHistory) {
    const BackCase c = caseOf("K)uKPR", 6, 0, 0, 1000);
    backproperty::startCase(c);
    attachHistory(100);
    setCheckpointSpacing(1000);
    backproperty::runFor(30000, 0);
    const size_t marks = historyRedrawMarks();
    ASSERT_GT(marks, 10u);
    ASSERT_TRUE(historyGoTo(100 + 12000));
    HistoryFigures f = historyFigures();
    EXPECT_EQ(f.end, 100u + 30000);
    EXPECT_EQ(f.forks, 0u);
    // Going forward again by replay is no fork.
    ASSERT_TRUE(historyGoTo(100 + 20000));
    EXPECT_EQ(historyFigures().forks, 0u);
    ASSERT_TRUE(historyGoTo(100 + 12000));
    backproperty::runFor(50, 0);
    f = historyFigures();
    EXPECT_EQ(f.forks, 1u);
    EXPECT_EQ(f.end, 100u + 12050);
    EXPECT_EQ(f.now, 100u + 12050);
    EXPECT_LT(historyRedrawMarks(), marks);
    for (size_t i = 0; i < historyRedrawMarks(); i++) EXPECT_LE(historyRedrawMark(i), f.end);
    EXPECT_FALSE(historyGoTo(100 + 20000));
}

// The marks are the counts just after each R; the previous R from between two is the earlier.
TEST_F(HistoryTest, BackToTheRedrawAndToTheBreakpointFindThePreviousOnes) {
    // Six instructions a turn, the R the sixth: R frames end at counts 6, 12, 18, ...
    const BackCase c = caseOf("K)uKPR", 6, 0, 0, 500);
    backproperty::startCase(c);
    attachHistory(0);
    setCheckpointSpacing(500);
    backproperty::runFor(6000, 0);
    ASSERT_EQ(historyRedrawMarks(), 1000u);
    EXPECT_EQ(historyRedrawMark(0), 6u);
    EXPECT_EQ(historyRedrawMark(999), 6000u);
    ASSERT_TRUE(historyGoTo(3003));
    ASSERT_TRUE(historyBackToRedraw());
    EXPECT_EQ(historyFigures().now, 3000u);
    ASSERT_TRUE(historyBackToRedraw());
    EXPECT_EQ(historyFigures().now, 2994u);
    // A breakpoint on the P (column 4): the passes at it come at counts 4, 10, 16, ...
    setBreakpoint(gridIndex(4, 0), true);
    ASSERT_TRUE(historyBackToBreakpoint());
    EXPECT_EQ(historyFigures().now, 2992u);
    EXPECT_EQ(machine.ix, 4u);
    ASSERT_TRUE(historyBackToBreakpoint());
    EXPECT_EQ(historyFigures().now, 2986u);
    ASSERT_TRUE(historyGoTo(3));
    EXPECT_FALSE(historyBackToBreakpoint());
    EXPECT_EQ(historyFigures().now, 3u);
    clearBreakpoints();
}

uint32_t pollsBeforeClose = 0;

bool closeAfterSomePolls(EmptyQueue who) {
    if (who != EmptyQueue::hostPoll || --pollsBeforeClose > 0) return false;
    return queueQuit();
}

// U, run once, turns debug mode 1 on; the window program then keeps a history.
TEST_F(HistoryTest, TheWindowProgramKeepsAHistoryInADebugMode) {
    backproperty::startCase(caseOf("U>1<", 4, 0, 0, 0));
    setEmptyQueueHook(closeAfterSomePolls);
    pollsBeforeClose = 6;
    EXPECT_EQ(runLoop(), 0);
    ASSERT_TRUE(historyAttached());
    const HistoryFigures f = historyFigures();
    EXPECT_GT(f.end, f.start);
    EXPECT_TRUE(historyGoTo(f.start + 1));
    EXPECT_EQ(machine.debugMode, 1);
}

TEST_F(HistoryTest, NothingIsKeptDetached) {
    const BackCase c = caseOf("t)uM)u", 6, 0, 0, 0);
    backproperty::startCase(c);
    backproperty::runFor(20000, 0);
    EXPECT_FALSE(historyAttached());
    EXPECT_EQ(historyFigures().bytes, 0u);
    EXPECT_FALSE(historyGoTo(0));
    EXPECT_EQ(historyRedrawMarks(), 0u);
}

} // namespace
