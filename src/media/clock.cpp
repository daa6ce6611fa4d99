// The clock behind getTicks and sleepMilliseconds (declared with the events in events.h).
// The virtual clock starts at 0 and counts in unsigned 32-bit, wrapping as SDL's does.
#include "media/clock.h"
#include "media/events.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include "media/browser.h"
#endif

namespace {

bool virtualOn = false;
uint32_t virtualNow = 0;

} // namespace

void useVirtualClock(bool on) {
    virtualOn = on;
    virtualNow = 0;
}

bool virtualClockOn() {
    return virtualOn;
}

uint32_t getTicks() {
    return virtualOn ? virtualNow : SDL_GetTicks();
}

void sleepMilliseconds(uint32_t ms) {
    if (virtualOn)
        virtualNow += ms;
    else
#ifdef __EMSCRIPTEN__
        handToPage(ms); // the page's turn; every wait sleeps through here
#else
        SDL_Delay(ms);
#endif
}
