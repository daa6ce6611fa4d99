// Reading back an animated GIF as a viewer shows it: every frame composed over the ones before
// (the renderer's frames never clear what they leave), with its delay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifFrameShown {
    std::vector<uint32_t> pixels; // row-major 0xRRGGBB, the whole screen
    int delayCs = 0;
    int left = 0, top = 0, width = 0, height = 0; // the rectangle the frame stored
};

struct GifAnimation {
    uint32_t width = 0, height = 0;
    bool loops = false; // carries the looping application block
    std::vector<GifFrameShown> frames;
    uint32_t pixel(size_t frame, uint32_t x, uint32_t y) const {
        return frames[frame].pixels[static_cast<size_t>(y) * width + x];
    }
};

// False with a message when giflib cannot read the file.
bool readGif(const std::string& path, GifAnimation& animation, std::string& error);
