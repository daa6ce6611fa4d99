// Opening the window under SDL's dummy drivers, for the fuzz targets that run the shell or
// the graphics instructions: nothing is shown and no audio device is touched, so a target
// runs the same on a desktop, in CI and without a display.
#pragma once

#include "media/screen.h"
#include "media/window.h"

#include <cstdlib>

inline void openHeadlessWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setupScreen(256, 256, kWindowCaption);
}
