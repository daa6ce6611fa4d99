// The screen state record, visible only inside this layer and its tests: the SDL surface, the
// channel layout of its pixels, and the off-screen pixels used while no window is open.
//
// Kept out of screen.h so that nothing outside src/media sees an SDL type.
#pragma once

#include "media/pixel_format.h"
#include "media/screen.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

struct ScreenState {
    SDL_Surface* surface;
    ChannelLayout layout;
    bool exitHandlerRegistered;
    int32_t exitHandlerRuns;         // how often the exit handler has shut SDL down
    std::vector<uint32_t> offscreen; // W x H row-major words while there is no surface
    // Moves at every change that may reach the surface's pixels (a lock, a fill, a new
    // surface), so that presentCanvasChanges can tell its last presentation is still shown.
    uint64_t surfaceChanges;
};

extern ScreenState screenState;

// lockSurface for a caller that only reads the pixels, which leaves surfaceChanges alone.
SurfacePixels lockSurfaceForReading();
// Moves surfaceChanges; everything that may write the pixels other than through
// lockSurface calls it.
void noteSurfaceChange();
// Points the screen at another surface (a test's surface with its own channel order), or at
// the off-screen pixels with null. The caller keeps ownership of the surface.
void attachSurface(SDL_Surface* surface);
// Whether presenting and capturing may copy 8 x 8 blocks with AVX2 on processors that have it
// (allowed unless a test says otherwise, to check the 4 x 4 path gives the same pixels). Returns
// whether the 8 x 8 blocks are now in use.
bool allowWideTransposes(bool allowed);
// The part of the screen that both W x H and the pixels cover: min(W, surface width) by
// min(H, surface height), never negative.
void visibleSize(int32_t& width, int32_t& height);
