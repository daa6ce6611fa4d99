// Recording what the window shows as an animated GIF, through giflib.
//
// Frames come in as they are shown, each with the time it was shown on the program's clock;
// the file is written when the recording ends, since the animation's screen must be as large
// as the largest frame and a program may resize its window at any moment. After the first,
// each frame is stored as the rectangle that changed, with the pixels inside it that did not
// change left transparent, so a small moving picture costs little. A frame that shows nothing
// new is not stored: the one before it stays up longer. Every frame has its own palette:
// its exact colours when they are at most 256 (255 with the transparent entry), otherwise
// giflib's median cut without dithering.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// What a recording may hold of its frames until it is written: 256 MiB, whatever the program
// does, so a fast animation with no --frames or --steps cannot take all of the memory.
constexpr uint64_t kGifHoldLimit = uint64_t{256} << 20;

// Starts a recording, discarding any earlier one. Every picture is enlarged `scale` times; the
// frames may hold `holdLimit` bytes.
void startGif(int32_t scale, uint64_t holdLimit = kGifHoldLimit);
// One frame: width x height words 0x00RRGGBB, column-major with the height as stride (the
// canvas layout), shown at `timeMs` on the program's millisecond clock.
void addGifFrame(const uint32_t* pixels, int32_t width, int32_t height, uint32_t timeMs);
// How many frames have been given to addGifFrame.
uint64_t gifFramesAdded();
// True once the frames kept hold the limit: the recording must end, since a further frame
// could not be kept.
bool gifFull();
// Writes the animation, looping for ever, to `file` and forgets it. Each frame's delay is the
// time to the next one, in hundredths of a second, rounded so that the delays add up to the
// time of the whole recording; the last frame stays until the recording ended, and at least a
// second. False with a message when there are no frames or the file cannot be written.
bool finishGif(FILE* file, uint32_t endMs, std::string& error);
