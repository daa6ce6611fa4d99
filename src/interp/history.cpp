// The history (history.h): the checkpoints in count order, the policy that decides when to take
// one and which to thin out, and the replay. The run loop tells it about every time slice
// through runner.h's slice watch; a replay is the same run loop with no host, whose reads come
// from the input log.
#include "interp/history.h"

#include "interp/breakpoints.h"
#include "interp/checkpoints.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/input_log.h"
#include "interp/machine.h"
#include "interp/runner.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace {

// About 16 ms of computing between checkpoints, and never less than kCostShare times what
// the last one took, so that taking them costs at most about a fifth of the run.
constexpr double kSpacingSeconds = 0.016;
constexpr double kCostShare = 8.0;
// After an R, a checkpoint as soon as a quarter of the spacing has passed.
constexpr double kRedrawSpacingSeconds = kSpacingSeconds;

struct History {
    bool on;
    size_t budget;
    std::vector<Checkpoint> checkpoints; // by count, no two alike
    size_t latest;                       // the checkpoint the machine last passed or left
    uint64_t start, end, now;
    uint32_t ticksAtNow; // machine.ticks when now was last counted
    uint32_t forks;
    bool basePending; // no checkpoint yet: the next clean slice takes the first
    bool restartPending;
    bool replaying;
    bool redrawSeen;
    double computed; // seconds of running since the last checkpoint
    double spacing;
    uint64_t spacingPasses; // when not 0, the spacing in passes in place of the time
    std::chrono::steady_clock::time_point lastLook;
    std::vector<uint64_t> redraws;
    // For historyBackToBreakpoint: the latest pass at a breakpoint before `searchBefore`.
    uint64_t searchBefore;
    bool found;
    uint64_t foundAt;
};

History history{};
void (*replayDebugStep)() = nullptr;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void addMachineParts() {
    addHistoryPart(fixedPart(machine.stack, sizeof machine.stack));
    addHistoryPart(fixedPart(machine.registers, sizeof machine.registers));
    // A restore that changes cells drops the decoded blocks, as loading a grid does.
    addHistoryPart(fixedPart(machine.gridCells, sizeof machine.gridCells, forgetBlocks));
    // The scalars and small tables after the padding, to the end of the record.
    const size_t padded = static_cast<size_t>(reinterpret_cast<uint8_t*>(&machine.sp) -
                                              reinterpret_cast<uint8_t*>(&machine));
    addHistoryPart(fixedPart(&machine.sp, sizeof machine - padded));
    addHistoryPart(fixedPart(&pollCounter, sizeof pollCounter));
}

void dropCheckpoints() {
    for (Checkpoint& c : history.checkpoints) releaseCheckpoint(c);
    history.checkpoints.clear();
    history.latest = 0;
}

size_t bytesHeld() {
    return checkpointBytes() + inputLogBytes() + history.redraws.capacity() * sizeof(uint64_t);
}

void dropRedrawsOutside(uint64_t from, uint64_t to) {
    std::vector<uint64_t>& r = history.redraws;
    r.erase(std::upper_bound(r.begin(), r.end(), to), r.end());
    r.erase(r.begin(), std::lower_bound(r.begin(), r.end(), from));
}

// The checkpoint to drop when over the budget: the one whose gap, once merged, is smallest
// against its distance from the end, so that the spacing grows with age. Never the first
// (the start of the history) nor the last; with only those two the first goes.
void thinOut() {
    std::vector<Checkpoint>& c = history.checkpoints;
    while (bytesHeld() > history.budget && c.size() >= 2) {
        size_t drop = 0;
        if (c.size() > 2) {
            double best = 0;
            for (size_t i = 1; i + 1 < c.size(); i++) {
                const double gap = static_cast<double>(c[i + 1].count - c[i - 1].count);
                const double age = static_cast<double>(history.end - c[i].count) + 1.0;
                const double score = gap / age;
                if (drop == 0 || score < best) {
                    best = score;
                    drop = i;
                }
            }
        }
        releaseCheckpoint(c[drop]);
        c.erase(c.begin() + static_cast<std::ptrdiff_t>(drop));
        if (history.latest >= drop && history.latest > 0) history.latest--;
        if (drop == 0) {
            history.start = c.front().count;
            dropRedrawsOutside(history.start, UINT64_MAX);
        }
        dropReadsBefore(c.front().logPosition);
    }
}

void checkpointNow() {
    std::vector<Checkpoint>& c = history.checkpoints;
    const auto begun = std::chrono::steady_clock::now();
    // Placed by count: a replay adds checkpoints between the ones the live run took.
    const auto at = std::upper_bound(
        c.begin(), c.end(), history.now,
        [](uint64_t count, const Checkpoint& checkpoint) { return count < checkpoint.count; });
    if (at != c.begin() && (at - 1)->count == history.now) {
        history.latest = static_cast<size_t>(at - 1 - c.begin());
        return;
    }
    const Checkpoint* previous = c.empty() ? nullptr : &c[history.latest];
    Checkpoint taken;
    takeCheckpoint(taken, previous);
    taken.count = history.now;
    taken.logPosition = inputLog.cursor;
    const size_t index = static_cast<size_t>(at - c.begin());
    c.insert(c.begin() + static_cast<std::ptrdiff_t>(index), std::move(taken));
    history.latest = index;
    const double cost = seconds(std::chrono::steady_clock::now() - begun);
    history.spacing = std::max(kSpacingSeconds, kCostShare * cost);
    history.computed = 0;
    history.redrawSeen = false;
    thinOut();
}

// A run from a past moment: what was recorded after it belongs to another history.
void fork() {
    std::vector<Checkpoint>& c = history.checkpoints;
    while (!c.empty() && c.back().count > history.now) {
        releaseCheckpoint(c.back());
        c.pop_back();
    }
    history.latest = c.empty() ? 0 : c.size() - 1;
    dropReadsFromCursor();
    dropRedrawsOutside(history.start, history.now);
    history.end = history.now;
    history.forks++;
}

void restart() {
    dropCheckpoints();
    startInputLog(LogMode::record);
    history.redraws.clear();
    history.start = history.end = history.now;
    history.basePending = true;
    history.restartPending = false;
    history.computed = 0;
}

void watchSlice(uint64_t passes, bool starting, bool clean) {
    History& h = history;
    h.now += passes;
    h.ticksAtNow = machine.ticks;
    const auto look = std::chrono::steady_clock::now();
    if (!starting) h.computed += seconds(look - h.lastLook);
    h.lastLook = look;
    if (!h.replaying) {
        if (h.now < h.end) fork();
        if (h.now > h.end) h.end = h.now;
    }
    if (h.restartPending) restart();
    if (!clean) return;
    if (h.basePending) {
        h.basePending = false;
        h.start = h.end = h.now;
        checkpointNow();
        return;
    }
    if (h.spacingPasses != 0) {
        const uint64_t last = h.checkpoints[h.latest].count;
        if (h.now >= last && h.now - last >= h.spacingPasses) checkpointNow();
    } else if (h.computed >= h.spacing || (h.redrawSeen && h.computed >= kRedrawSpacingSeconds)) {
        checkpointNow();
    }
}

bool noteBreakpointPass() {
    const uint64_t count = historyCountNow();
    if (count < history.searchBefore) {
        history.found = true;
        history.foundAt = count;
    }
    return true;
}

// Runs from where the machine stands to `count` with the logged reads.
void replayTo(uint64_t count, bool watchBreakpoints) {
    if (count <= history.now) return;
    RunHost replayHost{nullptr, replayDebugStep, nullptr, nullptr, nullptr, nullptr};
    if (watchBreakpoints) replayHost.atBreakpoint = noteBreakpointPass;
    history.replaying = true;
    inputLog.mode = LogMode::replay;
    while (history.now < count) {
        const RunResult r = runProgram(replayHost, count - history.now);
        if (r.passes == 0) break; // a quit the machine had asked for: nothing more ran
    }
    inputLog.mode = LogMode::record;
    history.replaying = false;
}

// The checkpoint to restart from for `count`, and whether the machine as it stands is nearer.
void moveTo(uint64_t count, bool watchBreakpoints) {
    std::vector<Checkpoint>& c = history.checkpoints;
    const auto after =
        std::upper_bound(c.begin(), c.end(), count, [](uint64_t n, const Checkpoint& checkpoint) {
            return n < checkpoint.count;
        });
    const size_t index = static_cast<size_t>(after - c.begin()) - 1;
    const bool fromHere = history.now <= count && history.now >= c[index].count;
    forgetPausedPass();
    if (!fromHere) {
        restoreCheckpoint(c[index]);
        history.now = c[index].count;
        history.ticksAtNow = machine.ticks;
        inputLog.cursor = c[index].logPosition;
        history.latest = index;
    }
    replayTo(count, watchBreakpoints);
}

} // namespace

bool historyAttached() {
    return history.on;
}

void attachHistory(uint64_t count, size_t budget) {
    detachHistory();
    addMachineParts();
    history.on = true;
    history.budget = budget;
    history.now = count;
    history.ticksAtNow = machine.ticks;
    history.forks = 0;
    history.spacing = kSpacingSeconds;
    restart();
    sliceWatch = watchSlice;
}

void detachHistory() {
    sliceWatch = nullptr;
    dropCheckpoints();
    startInputLog(LogMode::off);
    history.redraws = {};
    history.on = false;
}

HistoryFigures historyFigures() {
    const History& h = history;
    return HistoryFigures{h.start,
                          h.end,
                          h.now,
                          h.forks,
                          h.checkpoints.size(),
                          h.on ? bytesHeld() : 0,
                          h.budget,
                          inputLog.outOfStep};
}

bool historyGoTo(uint64_t count) {
    // Inside an instruction (a host that ends the run from a wait), the passes run since the
    // last time slice are in the log too.
    const uint64_t furthest = std::max(history.end, historyCountNow());
    if (history.on && count == history.now && count == historyCountNow()) return true;
    if (!history.on || history.checkpoints.empty() || count < history.start || count > furthest)
        return false;
    moveTo(count, false);
    return history.now == count;
}

bool historyBackToRedraw() {
    const std::vector<uint64_t>& r = history.redraws;
    const auto before = std::lower_bound(r.begin(), r.end(), history.now);
    if (before == r.begin()) return false;
    return historyGoTo(*(before - 1));
}

bool historyBackToBreakpoint() {
    if (!history.on || history.checkpoints.empty() || breakpoints.count == 0) return false;
    const uint64_t from = history.now;
    history.searchBefore = from;
    // Each stretch between two checkpoints, latest first, until one holds such a pass.
    std::vector<Checkpoint>& c = history.checkpoints;
    size_t index = c.size();
    while (index > 0 && c[index - 1].count >= from) index--;
    while (index > 0) {
        index--;
        history.found = false;
        const uint64_t stretchEnd =
            index + 1 < c.size() ? std::min(c[index + 1].count, from) : from;
        moveTo(c[index].count, false);
        replayTo(stretchEnd, true);
        if (history.found) {
            moveTo(history.foundAt, false);
            notePassSeen();
            return true;
        }
    }
    moveTo(from, false);
    return false;
}

size_t historyRedrawMarks() {
    return history.redraws.size();
}

uint64_t historyRedrawMark(size_t index) {
    return index < history.redraws.size() ? history.redraws[index] : 0;
}

void noteRedraw() {
    if (!history.on) return;
    // R's own pass is counted once it has run: the mark is the count just after it.
    const uint64_t mark = historyCountNow() + 1;
    if (history.redraws.empty() || mark > history.redraws.back()) history.redraws.push_back(mark);
    history.redrawSeen = true;
}

void restartHistory() {
    if (history.on && !history.replaying) history.restartPending = true;
}

void setCheckpointSpacing(uint64_t passes) {
    history.spacingPasses = passes;
}

void setReplayDebugStep(void (*show)()) {
    replayDebugStep = show;
}

uint64_t historyCountNow() {
    return history.now + (machine.ticks - history.ticksAtNow);
}
