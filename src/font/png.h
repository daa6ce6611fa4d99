// PNG decoding to 8-bit RGBA, errors reported as numeric codes in the info record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PngInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t colourType = 0;
    uint32_t bitDepth = 0;
    uint32_t compressionMethod = 0;
    uint32_t filterMethod = 0;
    uint32_t interlaceMethod = 0;
    uint32_t keyRed = 0;
    uint32_t keyGreen = 0;
    uint32_t keyBlue = 0;
    bool keyDefined = false;
    std::vector<uint8_t> palette; // 4 bytes R, G, B, A per entry
    uint32_t error = 0;
};

void decodePng(PngInfo& info, std::vector<uint8_t>& out, const uint8_t* input, size_t size);
