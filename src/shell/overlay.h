// The debug overlay: pointer, modes, counters, registers 0 to 12 and the top of the stack,
// drawn over the presented canvas in the window surface.
#pragma once

void drawDebugOverlay();
