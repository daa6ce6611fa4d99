// The history of a run, for going back: while a debugger attaches it, the run loop keeps a
// checkpoint (interp/checkpoints.h) every so often (about every 16 ms of computing, and soon
// after an R) and the input log (interp/input_log.h) records every read of the host. Going
// back to an instruction count restores the nearest checkpoint at or before it and replays the
// passes from there with the logged reads, which rebuilds every machine field, the canvas and
// the window exactly as they were. Running on from a past moment forks: what was recorded after
// it is dropped. Within the memory budget the older checkpoints are thinned out, so that the
// whole run stays reachable with more replay the further back it goes.
//
// With no history attached nothing is kept: the run loop's only cost is one test of a null
// hook per time slice.
//
// Counts are the host's own: attachHistory gives the count of the moment it attaches, and
// each pass the runner runs adds one.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kDefaultHistoryBudget = size_t{256} << 20;

struct HistoryFigures {
    uint64_t start;     // the earliest count reachable
    uint64_t end;       // the furthest count recorded
    uint64_t now;       // the count of the machine as it stands
    uint32_t forks;     // how often a run from the past dropped the later history
    size_t checkpoints; // how many are kept
    size_t bytes;       // held by the checkpoints and the input log
    size_t budget;
    bool outOfStep; // a replay found a read that did not match the log
};

bool historyAttached();
// Starts a history at `count`; the first checkpoint is taken as the run loop next starts a time
// slice. Attaching again starts over.
void attachHistory(uint64_t count, size_t budget = kDefaultHistoryBudget);
// Drops the history and everything it keeps.
void detachHistory();
HistoryFigures historyFigures();

// Goes to `count`, from historyStart to historyEnd: restores and replays, then stays there.
// False, with nothing changed, for a count outside the history.
bool historyGoTo(uint64_t count);
// The previous R frame before the current count: its mark (historyRedrawMark), or false.
bool historyBackToRedraw();
// The previous pass at a breakpoint before the current count: goes there, paused before that
// pass, or returns false.
bool historyBackToBreakpoint();

// The counts just after each R the history has seen, oldest first.
size_t historyRedrawMarks();
uint64_t historyRedrawMark(size_t index);

// For the seams. noteRedraw is called by R as it shows a frame. restartHistory by a host that
// changed the machine outside the instructions (the menu, a reset, a new program): what came
// before it cannot be replayed, so the history starts again at the next time slice.
void noteRedraw();
void restartHistory();

// For tests and the benchmarks: a checkpoint every `passes` passes (at the first time slice
// after so many since the one before) in place of every 16 ms of computing, so that where they
// fall does not depend on the machine's speed; 0 goes back to the time.
void setCheckpointSpacing(uint64_t passes);

// What a replay shows after a pass in debug modes 2 and 3: the host's debug display without its
// wait for a key, so the window is rebuilt too. Null (the default) shows nothing.
void setReplayDebugStep(void (*show)());

// The count at this moment, inside an instruction too.
uint64_t historyCountNow();
