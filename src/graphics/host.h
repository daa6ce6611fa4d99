// What the graphics instructions need from the program that runs them: text entry for the
// prompts, the Escape menu for E and the debug overlay for R. (The look at the host from inside
// a long instruction comes from the run loop: hostCheckInsideInstruction, interp/runner.h.)
// The shell fills the record in at start-up (installShellHost); until then the prompts give 0,
// and E and R show nothing more than the canvas.
#pragma once

#include "media/screen.h"

#include <cstdint>
#include <string>

enum class ValueKind { word, real, character, signedInteger, unsignedInteger };

// word holds the text for ValueKind::word; number holds the value for every other kind (a
// character's code, an integer as a double). Text that is not accepted gives 0 (empty word).
struct EnteredValue {
    std::string word;
    double number = 0.0;
};

struct GraphicsHost {
    // Shows the prompt at (x, y) and the typed text behind it until Enter; with restore the
    // window is put back as it was. Escape held or a window close during it ends the program.
    EnteredValue (*enterValue)(ValueKind kind, const std::string& prompt, bool restore, int32_t x,
                               int32_t y, RgbColor foreground, bool opaque, RgbColor background);
    // Runs the Escape menu until the user leaves it; does not return after Exit or a close.
    void (*showEscapeMenu)();
    // Draws the debug overlay over the presented canvas in the window surface.
    void (*drawDebugOverlay)();
};

extern GraphicsHost graphicsHost;
