// Keeping the close request through a window set-up, on X11.
//
// Xlib converts every event it reads from the connection through a per-type converter before
// it queues it, and the discarding sync reads the connection too; a converter installed for
// the length of the set-up therefore sees every close request the set-up reads, whether or
// not it is thrown away afterwards. What it saw and what SDL then has queued tell whether the
// request was lost.
#include "media/setup_keeping.h"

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

} // namespace

void startKeepingEvents() {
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
    if (display == nullptr) return;
    XESetWireToEvent(display, ClientMessage, keeping.clientMessage);
    keeping.display = nullptr;
    SDL_PumpEvents(); // what survived the set-up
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
