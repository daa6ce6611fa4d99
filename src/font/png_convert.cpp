// Conversion of reconstructed PNG pixels to 8-bit RGBA.
//
// Sixteen-bit samples keep their high byte, but the colour key is compared with the full
// 16-bit sample; samples below 8 bits are read most significant bit first from the packed
// stream and scaled by 255 / (2^depth - 1), which the header check keeps from dividing by 0.
#include "font/png_stages.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

uint32_t sampleBits(const uint8_t* in, uint64_t bit, uint32_t depth) {
    uint32_t value = 0;
    for (uint32_t k = 0; k < depth; ++k, ++bit)
        value = value << 1 | ((in[bit >> 3] >> (7 - (bit & 7))) & 1u);
    return value;
}

uint32_t sample16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

bool keyMatches(const PngInfo& info, uint32_t r, uint32_t g, uint32_t b) {
    return info.keyDefined && r == info.keyRed && g == info.keyGreen && b == info.keyBlue;
}

Rgba grey(const PngInfo& info, uint32_t value, uint8_t shown) {
    const uint8_t alpha = info.keyDefined && value == info.keyRed ? 0 : 255;
    return {shown, shown, shown, alpha};
}

// One pixel; 0, or the error for a palette index without an entry.
uint32_t convertPixel(const PngInfo& info, const uint8_t* in, uint64_t pixel, Rgba& rgba) {
    const uint32_t depth = info.bitDepth;
    if (depth < 8) {
        const uint32_t value = sampleBits(in, pixel * depth, depth);
        if (info.colourType == 3) {
            if (value >= info.palette.size() / 4) return 47;
            const uint8_t* entry = &info.palette[4 * value];
            rgba = {entry[0], entry[1], entry[2], entry[3]};
            return 0;
        }
        const uint32_t maxValue = (1u << depth) - 1;
        rgba = grey(info, value, static_cast<uint8_t>(value * 255 / maxValue));
        return 0;
    }
    const uint64_t stride = pngBitsPerPixel(info) / 8;
    const uint8_t* p = in + pixel * stride;
    if (depth == 8) {
        switch (info.colourType) {
        case 0: rgba = grey(info, p[0], p[0]); return 0;
        case 2:
            rgba = {p[0], p[1], p[2],
                    keyMatches(info, p[0], p[1], p[2]) ? uint8_t{0} : uint8_t{255}};
            return 0;
        case 3:
            if (p[0] >= info.palette.size() / 4) return 46;
            rgba = {info.palette[4 * p[0]], info.palette[4 * p[0] + 1], info.palette[4 * p[0] + 2],
                    info.palette[4 * p[0] + 3]};
            return 0;
        case 4: rgba = {p[0], p[0], p[0], p[1]}; return 0;
        default: rgba = {p[0], p[1], p[2], p[3]}; return 0;
        }
    }
    switch (info.colourType) {
    case 0: rgba = grey(info, sample16(p), p[0]); return 0;
    case 2: {
        const bool keyed = keyMatches(info, sample16(p), sample16(p + 2), sample16(p + 4));
        rgba = {p[0], p[2], p[4], keyed ? uint8_t{0} : uint8_t{255}};
        return 0;
    }
    case 4: rgba = {p[0], p[0], p[0], p[2]}; return 0;
    default: rgba = {p[0], p[2], p[4], p[6]}; return 0;
    }
}

} // namespace

uint32_t convertToRgba(const PngInfo& info, const std::vector<uint8_t>& in,
                       std::vector<uint8_t>& out) {
    const uint64_t pixels = static_cast<uint64_t>(info.width) * info.height;
    out.resize(static_cast<size_t>(pixels * 4));
    for (uint64_t i = 0; i < pixels; ++i) {
        Rgba rgba{0, 0, 0, 0};
        if (uint32_t error = convertPixel(info, in.data(), i, rgba)) return error;
        out[4 * i] = rgba.r;
        out[4 * i + 1] = rgba.g;
        out[4 * i + 2] = rgba.b;
        out[4 * i + 3] = rgba.a;
    }
    return 0;
}
