// The run loop every host shares: time slices of passes on the fast path (interp/passes.h), a
// host poll before the pass due every 4097 passes (or sooner, once costly instructions have
// charged more work than kWorkBudget), and the per-pass actions of debug modes 2 and 3. The
// window program, the renderer, the page, the benchmarks and the fuzzer differ only in the
// RunHost they pass; runProgram says what a call does and how a hook pauses it.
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

// Set while a history is attached (interp/history.h), null otherwise: called as runProgram
// starts, before every time slice and as it returns, with the passes run since its last call
// (none, the first time in a call), whether the call is starting (so the time before it was
// not spent running), and whether the runner stands cleanly between two passes, with no poll
// or pass of a paused run pending, where the machine alone says how the run goes on.
extern void (*sliceWatch)(uint64_t passes, bool starting, bool clean);

struct RunHost {
    // The look at the host before the pass due at it; true goes on, false pauses.
    bool (*poll)();
    // After every pass that leaves debugMode at 2 or 3: show the machine, wait in mode 3.
    void (*showDebugStep)();
    // Installed as hostCheckInsideInstruction for the length of the run.
    void (*checkInside)();
    // The passes this call has run so far, given at the start of every time slice,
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

// Runs passes until the run ends or a hook pauses it. Before each pass:
//   1. quitRequested set: the run ends (RunEnd::quit).
//   2. `limit` passes run by this call: the run ends (RunEnd::limit).
//   3. pollCounter at kPollThreshold, or work over kWorkBudget: the counter and the meter go back
//      to 0 and host.poll runs; the pass due then runs through runStep, even after a close.
//   4. Otherwise the passes up to the next poll run on the fast path, which stops before a
//      breakpoint's cell; that pass runs through runStep once host.atBreakpoint lets it.
// After every pass that leaves debugMode at 2 or 3, host.showDebugStep. Every hook may be null.
// beforePass or afterPass make the runner hand the fast path one pass at a time: the same code
// runs the same instructions with the polls at the same pass numbers, so a traced run is the
// untraced run. A hook that returns false pauses (RunEnd::paused), and the next call goes on
// exactly there: after a poll, with the pass due at it and no second poll (a browser host
// returns to its event loop this way); before a pass (beforePass, atBreakpoint), with that pass
// and no second question about it; after a pass (afterPass), with the next. A single step is a
// limit of 1.
RunResult runProgram(const RunHost& host, uint64_t limit = kNoLimit);

// The start of a fresh run: pollCounter at 0 and nothing left pending from a paused one.
void resetRunner();
// For a history that moved the machine to another moment: nothing is pending from a paused
// run; or the pass the machine stands before has been seen (as after a pause at a breakpoint),
// so the next call runs it without asking.
void forgetPausedPass();
void notePassSeen();
