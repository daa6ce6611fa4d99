// Going back in the renderer (going_back.h). A run that stopped before the target (at the end
// instruction, or for want of keys) is where --steps N-K would stop too, and stays. A
// run that got past it goes back; the renderer's count then starts again at the target, and
// the run ends there as at a step limit.
#include "render/going_back.h"

#include "interp/history.h"
#include "interp/machine.h"
#include "render/recorder.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct GoingBack {
    bool on;
    uint64_t target;
};

GoingBack goingBack{};

} // namespace

void startGoingBack(uint64_t target) {
    goingBack = GoingBack{true, target};
    keepRecorderInHistory();
    attachHistory(0);
}

StopReason goBackBeforeFinishing(StopReason reason) {
    if (!goingBack.on) return reason;
    goingBack.on = false;
    const uint64_t reached = reason == StopReason::end ? render.endCount : instructionsRun();
    // One that stopped exactly there otherwise (at an end instruction, or in a wait) has still
    // to be taken back to before that instruction, where the step limit would have stopped it.
    if (reached < goingBack.target || (reached == goingBack.target && reason == StopReason::steps))
        return reason;
    if (!historyGoTo(goingBack.target) || historyFigures().outOfStep) {
        std::fprintf(stderr, "korvane-render: cannot go back to instruction %llu\n",
                     static_cast<unsigned long long>(goingBack.target));
        std::exit(2);
    }
    render.executedAtMark = goingBack.target;
    render.ticksAtMark = machine.ticks;
    render.inHostPoll = false;
    render.endReached = false;
    return StopReason::steps;
}
