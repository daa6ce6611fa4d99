// The renderer's run loop: the shared runner (interp/runner.h) with the renderer's host, which
// keeps the instruction count through marks, stops at a step limit, and traces; and the two
// instructions the renderer takes over.
#pragma once

#include "render/render_state.h"
#include "render/trace.h"

#include <cstdint>
#include <cstdio>

// Takes over the end instruction, which stops the run where it stands, and wraps the frame
// wait, so the key feed knows to leave it alone; and sends the loader's messages (a program
// cut to the grid, a file cut at the read limit) to standard error, one line each. Call after
// the instruction tables are filled.
void installRenderInstructions();

// Runs from the current pointer until the end instruction, a close request or `limit`
// instructions (unlimited without a limit). With a trace file, one line per instruction goes
// there, in the detail asked for; the run itself is the same as without.
StopReason runRender(bool limited, uint64_t limit, FILE* trace = nullptr,
                     TraceDetail detail = TraceDetail::names);
