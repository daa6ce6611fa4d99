// The browser build's run controls, set by the page's debugger (browser_debug.cpp) and obeyed
// by the browser entry point's loop (browser_main.cpp).
#pragma once

#include <cstdint>

// What the page asked of the history (interp/history.h), done between two runs of the runner.
enum class HistoryAsk : uint8_t {
    none,
    attach,
    detach,
    back,
    seek,
    backToRedraw,
    backToBreakpoint
};

struct BrowserRun {
    bool pauseAsked;   // pause at the next look at the host, or before the next pass
    bool paused;       // waiting for the page
    bool stepAsked;    // one pass, then pause
    bool toRedraw;     // run up to and including the next R, then pause
    uint32_t perFrame; // passes per frame of the page; 0 for full speed
    uint64_t stopAt;   // the passes after which the run stops for good; 0 for none
    uint64_t runTo;    // run at full speed over breakpoints, pausing at this count; 0 for none
    bool atLimit;      // stopped there
    uint64_t executed; // passes run since the start
    HistoryAsk historyAsk;
    uint64_t historyValue; // the passes to go back, or the count to seek
};

extern BrowserRun browserRun;

// Does what historyAsk asks and leaves the run paused there (attaching and detaching leave it
// as it was); called by the entry point's loop while the runner is not running.
void answerHistoryAsk();
