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

// Largest image accepted, in pixels (width x height): 8192 x 8192, 256 MiB of RGBA.
constexpr uint64_t kPngMaxPixels = uint64_t{1} << 26;

// Error codes for headers and data the decoder refuses beyond the PNG chunk errors.
constexpr uint32_t kPngBadBitDepth = 31;  // bit depth not 1, 2, 4, 8 or 16
constexpr uint32_t kPngDataTooShort = 43; // decompressed data ends inside the scanlines
constexpr uint32_t kPngTooLarge = 44;     // width x height above kPngMaxPixels
constexpr uint32_t kPngNoConversion = 45; // colour type (or palette depth 16) without RGBA form
