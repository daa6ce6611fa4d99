// The run loop every host shares: passes back to back, a look at the host once every 4097 of
// them (or sooner, once the costly instructions have charged more work than kWorkBudget), and
// the per-pass actions of debug modes 2 and 3. The window program, the renderer, the benchmark
// and the fuzzer differ only in the RunHost they pass.
//
// One pass of the run loop:
//   1. quitRequested set: the run ends (RunEnd::quit).
//   2. `limit` passes run by this call: the run ends (RunEnd::limit).
//   3. pollCounter at kPollThreshold, or the work charged over kWorkBudget: the poll. The
//      counter and the work meter go back to 0 and host.poll runs; then the pass due runs
//      through runStep, even after a close request, as the window program's always has.
//   4. Otherwise the passes up to the next poll run through runPasses (interp/cycle.h), which
//      stops before a breakpoint's cell; that pass runs through runStep once host.atBreakpoint
//      lets it.
//   5. After every pass that leaves debugMode at 2 or 3, host.showDebugStep.
//
// Every hook may be null. Hooks that want to see each pass (beforePass, afterPass) make the
// runner hand runPassesInPlace one pass at a time: the same code runs the same instructions, and
// the polls come at the same pass numbers, so a traced or debugged run is the untraced run. Any
// hook that returns false pauses the run (RunEnd::paused); the next call to runProgram goes on
// exactly where it stopped, with the counter since the last poll kept:
//   - a poll that returns false: the next call runs the pass due at that poll first, without
//     polling again (a browser host returns to its event loop this way);
//   - beforePass or atBreakpoint that returns false: the pass has not run; the next call runs
//     it without asking either about it again (a breakpoint the user continues from);
//   - afterPass that returns false: the pass and its debug display are done.
// A single step is runProgram with a limit of 1.
#pragma once

#include <cstdint>

// Passes between two polls: the host is polled when this many have run since the last one,
// before the next pass, so once every 4097 passes.
constexpr int32_t kPollThreshold = 4096;

constexpr uint64_t kNoLimit = UINT64_MAX;

// Passes since the last host poll, 0 to kPollThreshold. It survives the runs, the menu and
// the loading of a file; resetRunner sets it to 0.
extern int32_t pollCounter;

// Set while runProgram runs, to the host's checkInside (null when it has none): a look at the
// host for an instruction that may run long by itself. It sets quitRequested on a close,
// after which the instruction may stop where it is, since nothing runs after it.
extern void (*hostCheckInsideInstruction)();

struct RunHost {
    // The look at the host before the pass due at it; true goes on, false pauses.
    bool (*poll)();
    // After every pass that leaves debugMode at 2 or 3: show the machine, wait in mode 3.
    void (*showDebugStep)();
    // Installed as hostCheckInsideInstruction for the length of the run.
    void (*checkInside)();
    // The passes this call has run so far, given at the start of every stretch between polls,
    // just before and just after each poll, and when the call returns. Between two of these
    // the count advances exactly as machine.ticks does.
    void (*progress)(uint64_t executed);
    // Before every pass, with the machine as the pass will find it; false pauses before it.
    bool (*beforePass)();
    // After every pass, before its debug display; false pauses after it.
    bool (*afterPass)();
    // Before the pass at a breakpoint (interp/breakpoints.h), after beforePass; false pauses
    // before it, as beforePass does. The other passes keep their fast paths.
    bool (*atBreakpoint)() = nullptr;
};

enum class RunEnd : uint8_t { quit, limit, paused };

struct RunResult {
    RunEnd end;
    uint64_t passes; // run by this call
};

// Runs passes as described above until the run ends or a hook pauses it.
RunResult runProgram(const RunHost& host, uint64_t limit = kNoLimit);

// The start of a fresh run: pollCounter at 0 and nothing left pending from a paused one.
void resetRunner();
