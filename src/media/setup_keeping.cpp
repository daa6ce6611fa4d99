// Keeping the close request and an Escape press through a window set-up, on X11.
//
// Xlib converts every event it reads from the connection through a per-type converter before
// it queues it, and the discarding sync reads the connection too; a converter installed for
// the length of the set-up therefore sees every close request the set-up reads, whether or
// not it is thrown away afterwards. What it saw and what SDL then has queued tell whether the
// request was lost.
//
// The set-up also reads the keyboard's state anew into SDL's key table, and SDL then drops a
// key-down whose key the table already shows down: an Escape pressed during the set-up
// arrives only as its release, and a short tap is lost unless the table is compared across
// the set-up.
#include "media/setup_keeping.h"
#include "media/event_state.h"

#ifdef KORVANE_X11

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

struct Keeping {
    Display* display; // while a set-up runs, else null
    Display* atomOf;  // the display the atom below belongs to
    Atom deleteWindow;
    WireToEvent clientMessage; // the converter in place before the set-up
    bool sawClose;
    bool escapeWasDown; // in SDL's key table before the set-up
};

Keeping keeping{};

Bool noteClientMessage(Display* display, XEvent* event, xEvent* wire) {
    const Bool kept = keeping.clientMessage(display, event, wire);
    if (event->type == ClientMessage &&
        static_cast<Atom>(event->xclient.data.l[0]) == keeping.deleteWindow)
        keeping.sawClose = true;
    return kept;
}

Display* x11Display() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) != 1 || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

bool quitQueued() {
    SDL_Event event;
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

bool escapeInTable() {
    int count = 0;
    const Uint8* keys = SDL_GetKeyState(&count);
    return keys != nullptr && SDLK_ESCAPE < count && keys[SDLK_ESCAPE] != 0;
}

bool escapeDownQueued() {
    SDL_Event events[128]; // all that SDL's queue holds
    const int count = SDL_PeepEvents(events, 128, SDL_PEEKEVENT, SDL_KEYDOWNMASK);
    for (int i = 0; i < count; ++i)
        if (events[i].key.keysym.sym == SDLK_ESCAPE) return true;
    return false;
}

// A press the set-up put into the table without a key-down to tell of it.
void keepEscapePress() {
    if (!keeping.escapeWasDown && escapeInTable() && !escapeDownQueued()) noteEscapeDown();
}

} // namespace

void startKeepingEvents() {
    keeping.escapeWasDown = escapeInTable();
    keeping.display = nullptr;
    Display* display = x11Display();
    if (display == nullptr) return;
    // Asking the server reads the connection: before anything is watched.
    if (keeping.atomOf != display) {
        keeping.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        keeping.atomOf = display;
    }
    SDL_PumpEvents(); // what has been read so far becomes SDL events, which the set-up keeps
    keeping.sawClose = false;
    keeping.clientMessage = XESetWireToEvent(display, ClientMessage, noteClientMessage);
    keeping.display = display;
}

void stopKeepingEvents() {
    Display* display = keeping.display;
    if (display == nullptr) {
        keepEscapePress();
        return;
    }
    XESetWireToEvent(display, ClientMessage, keeping.clientMessage);
    keeping.display = nullptr;
    SDL_PumpEvents(); // what survived the set-up
    keepEscapePress();
    if (keeping.sawClose && !quitQueued()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

#else

void startKeepingEvents() {}
void stopKeepingEvents() {}

#endif
