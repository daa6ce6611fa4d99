// The end of a run: the pictures, the one-line summary on standard output, and the exit.
#pragma once

#include "render/render_state.h"

#include <string>

// Opens an output before the run: false with a message when its path cannot take the picture,
// is the code file itself, or is the same file as an earlier output. Once one is open, the
// first hang-up, interrupt or termination stops the run as a window close does.
bool openRenderOutput(OutputKind kind, const std::string& path, const std::string& program,
                      std::string& error);
// A run that does not start: every output opened is dropped, the targets left as they were.
void dropRenderOutputs();

// "stopped: end at (4,0); instructions: 400000021; top: 0"
std::string summaryLine(StopReason reason, uint32_t x, uint32_t y, uint64_t instructions,
                        double top);

// Writes the pictures asked for and the summary, then exits with status 0, or 2 when a
// picture cannot be written (its old file left as it was).
[[noreturn]] void finishRender(StopReason reason);

// For the interpreter's own endings (the menu's Exit, Escape held in an entry): registered
// with atexit, it writes the pictures and the summary if the run has not finished already, and
// leaves the exit status as the interpreter set it.
void finishAtExit();
