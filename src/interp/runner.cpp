// The shared run loop (runner.h). The time slices between polls go to runPasses whole, unless a
// hook watches every pass; then runPassesInPlace gets one pass at a time, so that either way
// the same code runs each pass. A pass at a breakpoint runs here, through runStep, once the
// host has seen it. Everything
// the host does sits behind its hooks, out of line, so the loop itself allocates nothing and makes
// no system call.
#include "interp/runner.h"

#include "interp/breakpoints.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "interp/pass_kinds.h"
#include "interp/passes.h"

int32_t pollCounter = 0;
void (*hostCheckInsideInstruction)() = nullptr;
void (*sliceWatch)(uint64_t passes, bool starting, bool clean) = nullptr;

namespace {

// What a paused run left for the next call.
struct Resume {
    bool pollTaken; // the poll of the pass due has run, its pass has not
    bool passSeen;  // beforePass has seen the next pass and paused before it
};
Resume resume;

struct Run {
    const RunHost& host;
    uint64_t limit;
    uint64_t executed;
    uint64_t watched; // executed as sliceWatch last saw it
};

void watchSlice(Run& run, bool starting) {
    sliceWatch(run.executed - run.watched, starting, !resume.pollTaken && !resume.passSeen);
    run.watched = run.executed;
}

void progress(const Run& run) {
    if (run.host.progress != nullptr) run.host.progress(run.executed);
}

// beforePass on the next pass, and atBreakpoint if its cell has one, unless they saw that pass
// already; false when one pauses.
bool passAllowed(const Run& run) {
    if (resume.passSeen) {
        resume.passSeen = false;
        return true;
    }
    const bool goOn = (run.host.beforePass == nullptr || run.host.beforePass()) &&
                      (run.host.atBreakpoint == nullptr || !breakpointAt(cellUnderPointer()) ||
                       run.host.atBreakpoint());
    resume.passSeen = !goOn;
    return goOn;
}

// afterPass and the debug display of the pass just run; false when afterPass pauses.
bool afterPass(const Run& run) {
    const bool goOn = run.host.afterPass == nullptr || run.host.afterPass();
    if (machine.debugMode >= 2 && run.host.showDebugStep != nullptr) run.host.showDebugStep();
    return goOn;
}

// The poll and the pass due at it, which runs through runStep. False when a hook pauses.
bool pollAndPass(Run& run) {
    if (!resume.pollTaken) {
        pollCounter = 0;
        machine.workCharged = 0;
        progress(run);
        const bool goOn = run.host.poll == nullptr || run.host.poll();
        refreshInPlaceKinds();
        progress(run);
        if (!goOn) {
            resume.pollTaken = true;
            return false;
        }
    }
    resume.pollTaken = true;
    if (!passAllowed(run)) return false;
    resume.pollTaken = false;
    runStep();
    run.executed++;
    return afterPass(run);
}

// Up to `passes` passes, each run alone between the hooks. Stops early where runPasses would
// (a quit request, work over the budget). False when a hook pauses.
bool watchedPasses(Run& run, uint64_t passes) {
    for (uint64_t i = 0; i < passes; i++) {
        if (hostMustLookFirst()) return true;
        if (!passAllowed(run)) return false;
        if (runPassesInPlace(1) == 0) runStep();
        pollCounter++;
        run.executed++;
        if (!afterPass(run)) return false;
    }
    return true;
}

} // namespace

RunResult runProgram(const RunHost& host, uint64_t limit) {
    void (*const outerCheck)() = hostCheckInsideInstruction;
    hostCheckInsideInstruction = host.checkInside;
    const bool watched = host.beforePass != nullptr || host.afterPass != nullptr;
    Run run{host, limit, 0, 0};
    refreshInPlaceKinds();
    RunEnd end = RunEnd::quit;
    if (sliceWatch != nullptr) watchSlice(run, true);
    for (;;) {
        if (sliceWatch != nullptr && run.executed != run.watched) watchSlice(run, false);
        if (machine.quitRequested != 0) {
            end = RunEnd::quit;
            break;
        }
        if (run.executed == limit) {
            end = RunEnd::limit;
            break;
        }
        if (resume.pollTaken || pollCounter >= kPollThreshold ||
            machine.workCharged > kWorkBudget) {
            if (!pollAndPass(run)) {
                end = RunEnd::paused;
                break;
            }
            continue;
        }
        // The passes up to the next poll, cut to the limit.
        uint64_t passes = static_cast<uint64_t>(kPollThreshold - pollCounter);
        if (limit - run.executed < passes) passes = limit - run.executed;
        progress(run);
        if (watched) {
            if (!watchedPasses(run, passes)) {
                end = RunEnd::paused;
                break;
            }
            continue;
        }
        uint32_t ran = 0;
        if (breakpointAt(cellUnderPointer())) {
            if (!passAllowed(run)) {
                end = RunEnd::paused;
                break;
            }
            runStep();
            ran = 1;
        } else {
            ran = runPasses(static_cast<uint32_t>(passes));
        }
        pollCounter += static_cast<int32_t>(ran);
        run.executed += ran;
        if (ran > 0 && machine.debugMode >= 2 && host.showDebugStep != nullptr)
            host.showDebugStep();
    }
    if (sliceWatch != nullptr) watchSlice(run, false);
    progress(run);
    hostCheckInsideInstruction = outerCheck;
    return {end, run.executed};
}

void resetRunner() {
    pollCounter = 0;
    resume = Resume{};
}

void forgetPausedPass() {
    resume = Resume{};
}

void notePassSeen() {
    resume.passSeen = true;
}
