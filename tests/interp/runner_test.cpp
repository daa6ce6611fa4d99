// The shared runner: where its polls fall, how the work meter brings them forward, the debug
// display, the inside-an-instruction check, and pausing and resuming a run from each hook,
// with a host that records what it sees. Watching every pass must not change the run.
#include "core_fixture.h"

#include "interp/runner.h"

#include <vector>

namespace {

// A loop that never ends: a literal, an addition and four turns per round.
constexpr const char* kLoop = ">1+v\n^  <";

struct Seen {
    std::vector<uint32_t> polls; // machine.ticks at each poll
    std::vector<uint32_t> shown; // ... at each debug display
    uint32_t before = 0;
    uint32_t after = 0;
    uint32_t pauseAtPoll = 0;    // pause at this poll (1 the first), 0 never
    uint32_t breakAtTicks = ~0u; // beforePass pauses once there
    bool quitAtPoll = false;
    void (*checkSeenInside)() = nullptr;
};
Seen seen;

bool recordPoll() {
    seen.polls.push_back(machine.ticks);
    if (seen.quitAtPoll) machine.quitRequested = 1;
    return seen.polls.size() != seen.pauseAtPoll;
}
void recordDebugStep() {
    seen.shown.push_back(machine.ticks);
}
void checkInside() {}
bool countBefore() {
    seen.before++;
    return machine.ticks != seen.breakAtTicks;
}
bool countAfter() {
    seen.after++;
    return true;
}

// Stand-ins for host instructions.
void chargeHalfTheBudget() {
    chargeWork(kWorkBudget / 2 + 1);
}
void enterDebugModeTwo() {
    machine.debugMode = 2;
}
void recordTheInsideCheck() {
    seen.checkSeenInside = hostCheckInsideInstruction;
}

constexpr RunHost kStretches = {recordPoll, recordDebugStep, checkInside,
                                nullptr,    nullptr,         nullptr};
constexpr RunHost kWatched = {recordPoll, recordDebugStep, checkInside,
                              nullptr,    countBefore,     countAfter};

// The grid with the core and the stand-ins installed, and the runner at its start.
void load(const char* grid) {
    loadGrid(grid);
    setPlainHandler('I', chargeHalfTheBudget);
    setPlainHandler('U', enterDebugModeTwo);
    setPlainHandler('c', recordTheInsideCheck);
    resetRunner();
    machine.workCharged = 0;
}

class RunnerTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        seen = Seen{};
    }
    void TearDown() override { machine.workCharged = 0; }
};

struct Outcome {
    RunResult result;
    std::vector<uint32_t> polls;
    uint32_t ix, iy, id, sp, ticks;
    double top;
};

Outcome runFromGrid(const char* grid, const RunHost& host, uint64_t limit) {
    load(grid);
    seen.polls.clear();
    const RunResult result = runProgram(host, limit);
    return {result,     seen.polls, machine.ix,    machine.iy,
            machine.id, machine.sp, machine.ticks, stackAt(0)};
}

TEST_F(RunnerTest, PollsOnceEvery4097PassesBeforeThePassDue) {
    load(kLoop);
    const RunResult result = runProgram(kStretches, 4 * 4097);
    EXPECT_EQ(result.end, RunEnd::limit);
    EXPECT_EQ(result.passes, 4u * 4097);
    EXPECT_EQ(seen.polls,
              (std::vector<uint32_t>{4096, 4096 + 4097, 4096 + 2 * 4097, 4096 + 3 * 4097}));
    EXPECT_EQ(pollCounter, 0);
}

TEST_F(RunnerTest, WatchingEveryPassRunsTheSamePassesAndPolls) {
    // Work charged every few passes brings polls forward between the regular ones.
    for (const char* grid : {kLoop, ">1+Iv\n^  I<", "v\n1\nI\n+\nw\nD"}) {
        SCOPED_TRACE(grid);
        const Outcome plain = runFromGrid(grid, kStretches, 30000);
        seen.before = seen.after = 0;
        const Outcome watched = runFromGrid(grid, kWatched, 30000);
        EXPECT_EQ(watched.result.end, plain.result.end);
        EXPECT_EQ(watched.result.passes, plain.result.passes);
        EXPECT_EQ(watched.polls, plain.polls);
        EXPECT_GE(plain.polls.size(), 7u);
        EXPECT_EQ(seen.before, 30000u);
        EXPECT_EQ(seen.after, 30000u);
        EXPECT_EQ(watched.ix, plain.ix);
        EXPECT_EQ(watched.iy, plain.iy);
        EXPECT_EQ(watched.id, plain.id);
        EXPECT_EQ(watched.sp, plain.sp);
        EXPECT_EQ(watched.ticks, plain.ticks);
        EXPECT_EQ(watched.top, plain.top);
    }
}

TEST_F(RunnerTest, WorkOverTheBudgetBringsThePollForward) {
    load("1I2I3");
    runProgram(kStretches, 20);
    // Every second charge goes over the budget: the poll comes before the pass after it.
    EXPECT_EQ(seen.polls, (std::vector<uint32_t>{4, 9, 14, 19}));
}

TEST_F(RunnerTest, ThePassDueAtAPollRunsAfterACloseRequest) {
    load(kLoop);
    seen.quitAtPoll = true;
    const RunResult result = runProgram(kStretches);
    EXPECT_EQ(result.end, RunEnd::quit);
    EXPECT_EQ(result.passes, 4097u);
    EXPECT_EQ(seen.polls, std::vector<uint32_t>{4096});
}

TEST_F(RunnerTest, APausedPollResumesWithItsPassAndPollsNoMore) {
    const Outcome whole = runFromGrid(kLoop, kStretches, 20000);
    seen.pauseAtPoll = 2;
    load(kLoop);
    seen.polls.clear();
    const RunResult first = runProgram(kStretches, 20000);
    EXPECT_EQ(first.end, RunEnd::paused);
    EXPECT_EQ(first.passes, 4096u + 4097u);
    const RunResult rest = runProgram(kStretches, 20000 - first.passes);
    EXPECT_EQ(rest.end, RunEnd::limit);
    EXPECT_EQ(seen.polls, whole.polls);
    EXPECT_EQ(machine.ticks, whole.ticks);
    EXPECT_EQ(stackAt(0), whole.top);
}

TEST_F(RunnerTest, ABreakpointPausesBeforeItsPassAndContinuesPastIt) {
    load(kLoop);
    seen.breakAtTicks = 10;
    const RunResult first = runProgram(kWatched, 100);
    EXPECT_EQ(first.end, RunEnd::paused);
    EXPECT_EQ(first.passes, 10u);
    EXPECT_EQ(machine.ticks, 10u);
    EXPECT_EQ(seen.before, 11u);
    const RunResult rest = runProgram(kWatched, 90);
    EXPECT_EQ(rest.end, RunEnd::limit);
    EXPECT_EQ(machine.ticks, 100u);
    EXPECT_EQ(seen.before, 100u); // the pass it paused before is not asked about again
    EXPECT_EQ(seen.after, 100u);
}

TEST_F(RunnerTest, ABreakpointAtAPollKeepsThePollDone) {
    load(kLoop);
    seen.breakAtTicks = 4096;
    const RunResult first = runProgram(kWatched, 5000);
    EXPECT_EQ(first.end, RunEnd::paused);
    EXPECT_EQ(seen.polls, std::vector<uint32_t>{4096});
    runProgram(kWatched, 5000 - first.passes);
    EXPECT_EQ(seen.polls, std::vector<uint32_t>{4096});
    EXPECT_EQ(machine.ticks, 5000u);
}

TEST_F(RunnerTest, ASingleStepRunsOnePass) {
    load("123");
    for (uint32_t i = 1; i <= 3; i++) {
        const RunResult step = runProgram(kWatched, 1);
        EXPECT_EQ(step.end, RunEnd::limit);
        EXPECT_EQ(step.passes, 1u);
        EXPECT_EQ(machine.ticks, i);
    }
    EXPECT_EQ(stackContents(), std::vector<double>{123});
}

TEST_F(RunnerTest, DebugModesTwoAndThreeShowEveryPassFromTheOneThatEntersThem) {
    for (const RunHost* host : {&kStretches, &kWatched}) {
        load("12U345");
        seen.shown.clear();
        runProgram(*host, 6);
        EXPECT_EQ(seen.shown, (std::vector<uint32_t>{3, 4, 5, 6}));
    }
}

TEST_F(RunnerTest, InstructionsSeeTheHostsInsideCheckOnlyWhileTheRunLasts) {
    load("c");
    runProgram(kStretches, 1);
    EXPECT_EQ(seen.checkSeenInside, checkInside);
    EXPECT_EQ(hostCheckInsideInstruction, nullptr);
}

TEST_F(RunnerTest, ProgressGivesTheCountAtEveryStretchAndPoll) {
    static std::vector<std::pair<uint64_t, uint32_t>> marks;
    marks.clear();
    const RunHost host = {
        recordPoll, nullptr,
        nullptr,    [](uint64_t executed) { marks.emplace_back(executed, machine.ticks); },
        nullptr,    nullptr};
    load(kLoop);
    runProgram(host, 5000);
    ASSERT_GE(marks.size(), 4u);
    for (const auto& mark : marks) EXPECT_EQ(mark.first, mark.second);
    EXPECT_EQ(marks.back().first, 5000u);
}

} // namespace
