// The renderer's one state record: how far the run has got, which scripted keys are still to
// be typed, where the pictures go, and why the run stopped.
//
// The run loop keeps its step count in machine.ticks between marks, so the loop itself does no
// extra counting: anything that must know the count mid-run (the end instruction, a wait that
// runs out of keys) adds the ticks since the last mark to the count at that mark.
#pragma once

#include "render/key_text.h"
#include "render/output_file.h"

#include <cstdint>
#include <cstdio>
#include <vector>

enum class StopReason { end, steps, frames, inputExhausted, windowClosed, exited };

enum class OutputKind { window, canvas, animation };

// A file asked for on the command line, its temporary opened before the run so that a bad
// path is reported before anything runs; the target is replaced only when the run has
// written all of it.
struct RenderOutput {
    OutputKind kind;
    OutputFile file;
};

struct RenderState {
    uint64_t executedAtMark; // instructions run before the last mark
    uint32_t ticksAtMark;    // machine.ticks at that mark
    bool inHostPoll;         // between instructions, in the run loop's look at the host
    bool loading;            // the code file is being loaded
    bool inFrameWait;        // the frame-wait instruction is running
    bool inInstructionCheck; // a long instruction looks for a close request
    bool endReached;
    uint64_t endCount; // instructions run before the end instruction that stopped the run
    std::vector<ScriptedKey> keys;
    size_t nextKey;
    std::vector<RenderOutput> outputs;
    int32_t scale; // every picture is enlarged so many times
    bool finished;
};

extern RenderState render;

// Instructions run so far; an instruction that is still running (a wait) does not count yet.
uint64_t instructionsRun();

// Sets a new mark at the current ticks.
void markProgress(uint64_t executed);
