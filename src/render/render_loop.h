// The renderer's run loop: the interpreter's own loop (the quit check, the host poll every
// 4097 instructions, the inlined step, the debug-mode actions) with a step limit, and the two
// instructions the renderer takes over.
#pragma once

#include "render/render_state.h"

#include <cstdint>

// Takes over the end instruction, which stops the run where it stands, and wraps the frame
// wait, so the key feed knows to leave it alone. Call after the instruction tables are filled.
void installRenderInstructions();

// Runs from the current pointer until the end instruction, a close request or `limit`
// instructions (unlimited without a limit); with trace, one line per instruction on
// standard output.
StopReason runRender(bool limited, uint64_t limit, bool trace);
