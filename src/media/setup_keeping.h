// What a window set-up must not lose. SDL 1.2's X11 driver throws away every X event it has
// read but not yet turned into an SDL event whenever it sets up a window of a new size (an
// XSync that discards the queue, in its shared-memory set-up), so a program that resizes its
// window in a loop would lose every close request. These two calls bracket SDL_SetVideoMode:
// the events already read become SDL events first, and a close request that the driver throws
// away during the set-up is put back afterwards. The driver reads the keyboard's state anew
// at every set-up, and SDL then drops the key-down of a key its table already shows down, so
// an Escape that the table shows newly down after the set-up, with no key-down queued, is
// noted as a press. Without an X11 build (the browser) they do nothing, and with another
// driver only the key table is compared.
#pragma once

void startKeepingEvents();
void stopKeepingEvents();
