// Recording what the window shows as an animated GIF, through giflib.
//
// Frames come in as they are shown, each with the time it was shown on the program's clock;
// the file is written when the recording ends, since the animation's screen must be as large
// as the largest frame and a program may resize its window at any moment. After the first,
// each frame is stored as the rectangle that changed, with the pixels inside it that did not
// change left transparent, so a small moving picture costs little. A frame that shows nothing
// new is not stored: the one before it stays up longer. Every frame has its own palette:
// its exact colours when they are at most 256 (255 with the transparent entry), otherwise
// giflib's median cut without dithering. What counts as changed is judged against what the
// animation shows, cut colours included, so a frame of few colours after a cut one is exact.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What a recording may take before the run must stop: 256 MiB of memory for everything its
// frames hold (records, palettes, pixel indices and the pictures compared against), a
// hundred thousand frames given, and 2^30 pixels of frames as written, enlarged (which bounds the
// file), whatever the program does, so a fast animation with no --frames or --steps can take
// neither all of the memory nor all of the disk.
struct GifLimits {
    uint64_t memory = uint64_t{256} << 20;
    uint64_t frames = 100000;
    uint64_t pixels = uint64_t{1} << 30;
};
enum class GifLimit { none, memory, frames, pixels };

// Starts a recording, discarding any earlier one. Every picture is enlarged `scale` times.
void startGif(int32_t scale, const GifLimits& limits = GifLimits{});
// One frame: width x height words 0x00RRGGBB, column-major with the height as stride (the
// canvas layout), shown at `timeMs` on the program's millisecond clock. Frames closer together
// than the shortest delay are merged (render/gif_delays.h).
void addGifFrame(const uint32_t* pixels, int32_t width, int32_t height, uint32_t timeMs);
// How many frames have been given to addGifFrame.
uint64_t gifFramesAdded();
// Which limit the recording has reached, if any: once one is, it keeps no further frame and
// the run must end.
GifLimit gifLimitReached();
bool gifFull();
// The bytes the recording holds now, as counted against the memory limit.
uint64_t gifMemoryHeld();
// The program's time from the first frame to the last one given, in milliseconds.
uint64_t gifRecordedMs();
// Writes the animation, looping for ever, to `file` and forgets it. Each frame's delay is the
// time to the next one, in hundredths of a second, by the rule of render/gif_delays.h; the
// recording ended at `endMs`. False with a message when there are no frames or the file cannot
// be written.
bool finishGif(FILE* file, uint32_t endMs, std::string& error);
