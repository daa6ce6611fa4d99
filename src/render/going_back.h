// --back: the run keeps its history (interp/history.h), and when it stops, it goes back to the
// moment --steps N-K would have stopped at, before the pictures and the summary are written.
#pragma once

#include "render/render_state.h"

#include <cstdint>

// Attaches the history at the start of the run, to go back to instruction `target` at the end.
void startGoingBack(uint64_t target);
// Where the run stopped for `reason`; gone back to the target if the run got past it, in which
// case the reason becomes the step limit. Does nothing without --back.
StopReason goBackBeforeFinishing(StopReason reason);
