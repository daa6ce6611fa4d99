// Opening the window under SDL's dummy drivers, for the fuzz targets that run the shell or
// the graphics instructions: nothing is shown and no audio device is touched, so a target
// runs the same on a desktop, in CI and without a display.
//
// SDL turns SIGINT and SIGTERM into a quit event and puts its own handlers in place of
// libFuzzer's (SDL 1.2 restores the old ones with signal(), which drops their SA_SIGINFO), so
// a target would run on after Ctrl-C or a SIGTERM. libFuzzer's handlers are put back as they
// were, and a target ends on either signal with its final statistics.
#pragma once

#include "media/screen.h"
#include "media/window.h"

#include <csignal>
#include <cstdlib>

inline void openHeadlessWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct sigaction interrupt, terminate;
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGTERM, nullptr, &terminate);
    setupScreen(256, 256, kWindowCaption);
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &terminate, nullptr);
}
