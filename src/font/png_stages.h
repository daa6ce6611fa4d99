// The stages of PNG decoding after the chunk walk, shared by png.cpp, png_scanlines.cpp and
// png_convert.cpp. Every size here is 64-bit: the header has already limited width x height,
// but bits per pixel times width can still pass 32 bits.
#pragma once

#include "font/png.h"

#include <cstdint>
#include <vector>

// Bits per pixel of the colour type and bit depth.
uint32_t pngBitsPerPixel(const PngInfo& info);

// Bytes of decompressed data the image's scanlines occupy, filter-type bytes included,
// summed over the Adam7 passes when the image is interlaced.
uint64_t pngScanlineBytes(const PngInfo& info);

// Reverses the filters of `data` (which holds at least pngScanlineBytes bytes) and undoes
// interlacing into `out`, sized beforehand to the packed pixels and zero-filled. 0 or 36.
uint32_t reconstructScanlines(const PngInfo& info, const std::vector<uint8_t>& data,
                              std::vector<uint8_t>& out);

// Converts the packed pixels `in` to 8-bit RGBA in `out`. 0, 46 or 47.
uint32_t convertToRgba(const PngInfo& info, const std::vector<uint8_t>& in,
                       std::vector<uint8_t>& out);
