// The window: opening it through SDL, clearing it, pushing it to the display, and handing its
// pixels to the text printers.
//
// Until a window is open the screen is an off-screen W x H buffer, so the text printers and
// the canvas round trips behave the same with or without SDL video.
#include "media/screen.h"
#include "media/screen_state.h"
#include "media/setup_keeping.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include "media/browser.h"
#endif

int32_t screenWidth = 256;
int32_t screenHeight = 256;

ScreenState screenState{nullptr, kNativeLayout, false, 0, {}, 0};

namespace {

// Every subsystem but audio: the interpreter plays no sound, and starting audio on a machine
// without a sound device only fills the terminal with the sound system's complaints.
constexpr Uint32 kInitSubsystems = 0xFFFF & ~Uint32{SDL_INIT_AUDIO};
#ifdef __EMSCRIPTEN__
constexpr Uint32 kWindowFlags = 0; // a surface with its own pixel buffer from the start
#else
constexpr Uint32 kWindowFlags = 0x20000001; // SDL_HWSURFACE | SDL_HWPALETTE
#endif

int initSdl() {
#ifdef __EMSCRIPTEN__
    return startSdlOnce(kInitSubsystems);
#else
    return SDL_Init(kInitSubsystems);
#endif
}

void quitAtExit() {
    ++screenState.exitHandlerRuns;
#ifdef __EMSCRIPTEN__
    showWaitingPicture(); // the program's last picture, which no turn of the page will show
#endif
    SDL_Quit();
}

// On standard error, where a failure belongs, so that a caller reading standard output for
// results never takes it for one.
[[noreturn]] void failSetup(const char* format) {
    std::fprintf(stderr, format, SDL_GetError());
    SDL_Quit();
    std::exit(1);
}

// Without a display and without a chosen driver, SDL 1.2 would fall back to drawing the window
// as coloured text in the terminal; an explicitly chosen driver is always obeyed. The browser
// has no DISPLAY and needs none.
bool displayAvailable() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    return (driver != nullptr && driver[0] != '\0') || (display != nullptr && display[0] != '\0');
#endif
}

// With DISPLAY set and no driver chosen, SDL 1.2 tries X11 and, when the server does not
// answer (a stale DISPLAY after an ssh session), falls back to the terminal-art drivers and
// paints the window into the terminal. Choosing X11 alone makes a dead display fail SDL's
// initialisation, which reports it as any other start-up failure.
void chooseX11WhenNoDriverIsChosen() {
#ifndef __EMSCRIPTEN__
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || driver[0] == '\0') setenv("SDL_VIDEODRIVER", "x11", 1);
#endif
}

} // namespace

void noteSurfaceChange() {
    ++screenState.surfaceChanges;
}

void setupScreen(int32_t width, int32_t height, const char* caption) {
    screenWidth = width;
    screenHeight = height;
    if (!displayAvailable()) {
        std::fprintf(stderr, "Unable to init SDL: no display is available (DISPLAY is not set; "
                             "SDL_VIDEODRIVER chooses a video driver)\n");
        std::exit(1);
    }
    chooseX11WhenNoDriverIsChosen();
    if (initSdl() < 0) failSetup("Unable to init SDL: %s\n");
    // A program may resize its window every frame; one handler is enough for all of them.
    if (!screenState.exitHandlerRegistered) {
        std::atexit(quitAtExit);
        screenState.exitHandlerRegistered = true;
    }
    startKeepingEvents();
    SDL_Surface* surface = SDL_SetVideoMode(width, height, 32, kWindowFlags);
    stopKeepingEvents();
    if (surface == nullptr) failSetup("Unable to set video: %s\n");
    attachSurface(surface);
#ifdef __EMSCRIPTEN__
    holdSurface(surface);
#endif
    SDL_WM_SetCaption(caption, nullptr);
    SDL_EnableUNICODE(1);
#ifndef __EMSCRIPTEN__ // no SDL_EventState there: the browser's events leave motion out
    // SDL keeps at most 128 queued events; motion would crowd out keys and the close request
    // while a prompt takes one event every 5 ms. The mouse state still follows the pointer.
    // Focus and exposure events, which nothing here reads, come with every set-up of a new
    // size, so a program that resizes in a loop would fill the queue with them between two
    // looks at the host. Setting an event state empties SDL's whole queue, so each is set
    // only when it is not yet in force.
    for (const Uint8 type : {SDL_MOUSEMOTION, SDL_ACTIVEEVENT, SDL_VIDEOEXPOSE})
        if (SDL_EventState(type, SDL_QUERY) != SDL_IGNORE) SDL_EventState(type, SDL_IGNORE);
#endif
}

void attachSurface(SDL_Surface* surface) {
    noteSurfaceChange();
    screenState.surface = surface;
    if (surface != nullptr)
        screenState.layout = layoutOf(*surface->format);
    else
        screenState.layout = kNativeLayout;
}

void visibleSize(int32_t& width, int32_t& height) {
    width = std::max(screenWidth, 0);
    height = std::max(screenHeight, 0);
    if (screenState.surface != nullptr) {
        width = std::min(width, screenState.surface->w);
        height = std::min(height, screenState.surface->h);
    }
}

void clearScreen(RgbColor colour) {
    const uint32_t word = colour.red << 16 | colour.green << 8 | colour.blue;
    noteSurfaceChange();
    if (screenState.surface != nullptr) {
#ifdef __EMSCRIPTEN__
        fillSurface(screenState.surface, toSurfaceWord(screenState.layout, word));
#else
        SDL_FillRect(screenState.surface, nullptr, toSurfaceWord(screenState.layout, word));
#endif
        return;
    }
    lockSurface(); // sizes the off-screen pixels
    std::fill(screenState.offscreen.begin(), screenState.offscreen.end(), word);
}

namespace {
void (*displayHook)() = nullptr;
} // namespace

void setDisplayHook(void (*hook)()) {
    displayHook = hook;
}

void updateDisplay() {
#ifdef __EMSCRIPTEN__
    if (screenState.surface != nullptr) showSurface();
#else
    if (screenState.surface != nullptr) SDL_UpdateRect(screenState.surface, 0, 0, 0, 0);
#endif
    if (displayHook != nullptr) displayHook();
}

SurfacePixels lockSurface() {
    noteSurfaceChange();
    return lockSurfaceForReading();
}

SurfacePixels lockSurfaceForReading() {
    SDL_Surface* surface = screenState.surface;
    if (surface == nullptr) {
        int32_t w, h;
        visibleSize(w, h);
        screenState.offscreen.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        return SurfacePixels{screenState.offscreen.data(), w};
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // Rows start pitch bytes apart; a pitch that is not a whole number of words rounds down.
    return SurfacePixels{static_cast<uint32_t*>(surface->pixels), surface->pitch / 4};
}

void unlockSurface() {
    SDL_Surface* surface = screenState.surface;
    if (surface != nullptr && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

uint32_t mapColour(RgbColor colour) {
    if (screenState.surface == nullptr) return colour.red << 16 | colour.green << 8 | colour.blue;
    return SDL_MapRGB(screenState.surface->format, static_cast<Uint8>(colour.red),
                      static_cast<Uint8>(colour.green), static_cast<Uint8>(colour.blue));
}
