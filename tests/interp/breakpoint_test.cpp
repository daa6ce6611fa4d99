// Breakpoints checked inside the runner: the run stops before the pass at a marked cell exactly
// where a runStep at a time reaches it, whether the cell lies inside a decoded block, is reached
// first at or after a poll, is marked while the run is paused, or sits behind a write of the
// program to its own path; and continuing runs that pass and stops at the next arrival.
#include "core_fixture.h"

#include "interp/blocks.h"
#include "interp/breakpoints.h"
#include "interp/runner.h"

#include <string>
#include <vector>

namespace {

struct Seen {
    std::vector<uint32_t> polls; // machine.ticks at each poll
    uint32_t pauseAtPoll = 0;    // pause at this poll (1 the first), 0 never
    uint32_t asked = 0;          // atBreakpoint calls
};
Seen seen;

bool recordPoll() {
    seen.polls.push_back(machine.ticks);
    return seen.polls.size() != seen.pauseAtPoll;
}

bool pauseAtBreakpoint() {
    seen.asked++;
    return false;
}

constexpr RunHost kHost = {recordPoll, nullptr, nullptr,          nullptr,
                           nullptr,    nullptr, pauseAtBreakpoint};

// The ticks before each of the first `count` passes that a runStep at a time runs at `cell`.
std::vector<uint32_t> arrivals(const std::string& grid, uint32_t cell, size_t count,
                               uint32_t from = 0) {
    loadGrid(grid);
    std::vector<uint32_t> at;
    for (uint32_t i = 0; i < 2000000 && at.size() < count; i++) {
        if (machine.ticks >= from && cellUnderPointer() == cell) at.push_back(machine.ticks);
        runStep();
    }
    return at;
}

// Runs on from where the machine stands, pausing at each breakpoint, `count` times at most.
std::vector<uint32_t> stops(uint32_t cell, size_t count) {
    std::vector<uint32_t> at;
    while (at.size() < count) {
        const uint32_t asked = seen.asked;
        const RunResult r = runProgram(kHost, 2000000);
        if (r.end != RunEnd::paused || seen.asked == asked) break;
        EXPECT_EQ(cellUnderPointer(), cell);
        at.push_back(machine.ticks);
    }
    return at;
}

class BreakpointTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        seen = Seen{};
        resetRunner();
    }
    void TearDown() override { clearBreakpoints(); }
};

// A loop of one block whose round adds 1: the mark in the middle of it.
constexpr const char* kLoop = ">1+2+3+4+v\n^        <";

// A countdown from n that leaves the loop at the '#' after its last round, then starts again.
std::string countdown(uint32_t n) {
    const std::string digits = std::to_string(n);
    return digits + ">'w?v#\n" + std::string(digits.size(), ' ') + "^   <";
}

// The cell of that '#'.
uint32_t countdownExit(uint32_t n) {
    return gridIndex(static_cast<uint32_t>(std::to_string(n).size()) + 5, 0);
}

struct StopCase {
    const char* name;
    std::string grid;
    uint32_t x, y;
    size_t count = 3; // the stops compared
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class BreakpointStops : public BreakpointTest, public testing::WithParamInterface<StopCase> {};

TEST_P(BreakpointStops, StopWhereTheStepReachesTheCellAndContinuePastIt) {
    const StopCase& c = GetParam();
    const uint32_t cell = gridIndex(c.x, c.y);
    const std::vector<uint32_t> want = arrivals(c.grid, cell, c.count);
    ASSERT_FALSE(want.empty());
    loadGrid(c.grid);
    setBreakpoint(cell, true);
    EXPECT_EQ(stops(cell, c.count), want);
    EXPECT_EQ(seen.asked, want.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cells, BreakpointStops,
    testing::Values(
        StopCase{"InsideABlock", kLoop, 5, 0}, StopCase{"OnATurn", kLoop, 9, 1},
        StopCase{"AfterThePolls", countdown(3000), 9, 0},
        // The Q writes the space after it each round; that cell then runs on its own.
        StopCase{"BehindASelfModifyingWrite", ">1+8#4*0#12Q 3+v\n^              <", 13, 0},
        StopCase{"OnTheCellTheWriteRewrites", ">1+8#4*0#12Q 3+v\n^              <", 12, 0},
        StopCase{"PastASkip", ">1;2+v\n^    <", 4, 0},
        // Blocks longer than the passes left before a poll: those run one pass at a time.
        StopCase{"BeforeAPollOutsideTheBlocks", "1+" + std::string(200, ' '), 150, 0, 300}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(BreakpointTest, StopsOnThePassDueAtAPoll) {
    // The countdown's exit comes after a + n * round passes: choose n so that it is the pass
    // due at a poll (pass 4096 + k * 4097, counted from 0).
    const uint32_t cell = countdownExit(1000);
    const uint32_t a = arrivals(countdown(1000), cell, 1).at(0);
    const uint32_t round = arrivals(countdown(1001), cell, 1).at(0) - a;
    uint32_t n = 1000;
    while ((a + (n - 1000) * round) % 4097 != 4096) n++;
    ASSERT_EQ(countdownExit(n), cell);
    const std::vector<uint32_t> want = arrivals(countdown(n), cell, 1);
    ASSERT_EQ(want.at(0) % 4097, 4096u);
    loadGrid(countdown(n));
    setBreakpoint(cell, true);
    EXPECT_EQ(stops(cell, 1), want);
    EXPECT_EQ(seen.polls.back(), want.at(0));
    const RunResult rest = runProgram(kHost, 10);
    EXPECT_EQ(rest.passes, 10u);
    EXPECT_EQ(seen.polls.back(), want.at(0)) << "the poll is not taken twice";
}

TEST_F(BreakpointTest, SetWhilePausedInsideARunningBlock) {
    const uint32_t cell = gridIndex(5, 0);
    loadGrid(kLoop);
    seen.pauseAtPoll = 2;
    ASSERT_EQ(runProgram(kHost, 2000000).end, RunEnd::paused);
    seen.pauseAtPoll = 0;
    ASSERT_GT(blockCounts().blocks, 0u) << "the loop runs in blocks";
    const uint32_t pausedAt = machine.ticks;
    setBreakpoint(cell, true);
    const std::vector<uint32_t> got = stops(cell, 2);
    EXPECT_EQ(got, arrivals(kLoop, cell, 2, pausedAt));
}

TEST_F(BreakpointTest, ClearedWhilePausedAtItTheRunGoesOn) {
    const uint32_t cell = gridIndex(5, 0);
    loadGrid(kLoop);
    setBreakpoint(cell, true);
    ASSERT_EQ(stops(cell, 1).size(), 1u);
    setBreakpoint(cell, false);
    const RunResult rest = runProgram(kHost, 50000);
    EXPECT_EQ(rest.end, RunEnd::limit);
    EXPECT_EQ(seen.asked, 1u);
}

TEST_F(BreakpointTest, AHostWithoutTheHookRunsThroughTheMarks) {
    loadGrid(kLoop);
    runSteps(30000);
    const uint32_t ticks = machine.ticks;
    const double top = stackAt(0);
    loadGrid(kLoop);
    setBreakpoint(gridIndex(5, 0), true);
    const RunHost plain = {recordPoll, nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(runProgram(plain, 30000).end, RunEnd::limit);
    EXPECT_EQ(machine.ticks, ticks);
    EXPECT_EQ(stackAt(0), top);
}

} // namespace
