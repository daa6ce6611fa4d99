// Following the frames the window shows: the count for --frames, the animation of --record,
// a copy of the window as last shown for --out, and the scripted mouse of --mouse. Starts after the
// start-up, so the first frame counted is the program's first; until then the window is the
// start-up's black.
#pragma once

#include "render/options.h"

#include <cstdint>
#include <vector>

struct RecorderSettings {
    bool record;     // add every frame shown to the GIF recording
    bool keepWindow; // keep a copy of the window as last shown
    int32_t scale;
    bool limited; // stop the run once `frames` frames have been shown
    uint64_t frames;
    std::vector<MousePoint> mouse; // the first point at once, each next one at a frame shown
};

void startRecorder(const RecorderSettings& settings);

// Adds the recorder's frame count and window copy to a history's checkpoints
// (interp/checkpoints.h), after the shell's window: going back brings back the window as the
// renderer last saw it.
void keepRecorderInHistory();

// The window as last shown (W x H words in the canvas layout), kept while SDL may already be
// shut down by the time the run ends.
const std::vector<uint32_t>& lastWindowShown(int32_t& width, int32_t& height);
