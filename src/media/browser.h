// What the media layer does differently in the browser, where emscripten's SDL 1.2 draws onto
// the page's canvas. Compiled into the browser build only; the rest of the layer calls these
// under __EMSCRIPTEN__, so no other layer sees a difference.
#pragma once

#include <SDL.h>

#include <cstdint>

// Hands the thread back to the page (src/media/browser_pause.js): for ms milliseconds, or with
// 0 for one turn of the page's event loop, so it paints and takes keys. The page never wakes
// a program it has stopped.
extern "C" void browserPause(uint32_t ms);
// Every hand-back goes through here: the picture last shown goes onto the canvas first.
void handToPage(uint32_t ms);

// Called at every host poll and every hand-back, while the program is between two instructions
// or inside a wait: where a host that watches the run (the page's status) takes its look.
extern void (*watchAtHandBack)();

// The host poll calls this every time; at most every kHandBackInterval milliseconds of
// computing it hands back to the page once.
void handBackWhenDue(uint32_t now);

// SDL_Init once for the page: emscripten's restarts the clock and forgets the key table each
// time. Returns SDL_Init's result the first time, 0 after.
int startSdlOnce(Uint32 flags);
// The screen's pixel buffer is the truth and the canvas shows it: locked once here, pushed to
// the canvas at the page's next turn after showSurface (or as the program ends, by
// showWaitingPicture). Emscripten's fill draws on the canvas behind the buffer's back, so
// clears write the buffer (fillSurface).
void holdSurface(SDL_Surface* surface);
void showSurface();
void showWaitingPicture();
void fillSurface(SDL_Surface* surface, uint32_t word);

// Rewrites an event as SDL 1.2 on a desktop would give it (key symbols in SDL 1.2 codes, no
// character for keys that type none) and tells whether SDL 1.2 has such an event at all:
// motion, touch, window and text events are dropped, as the desktop build ignores motion.
bool keepBrowserEvent(SDL_Event& e);
// Where an SDL 1.2 key code sits in emscripten's key table, -1 for none.
int32_t browserKeyIndex(int32_t key);
