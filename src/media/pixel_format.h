// Conversion between the 0x00RRGGBB words of the canvas and the words of a surface whose
// channels lie elsewhere, with the same shifts and losses as SDL_MapRGB and SDL_GetRGB, so a
// word presented and captured again comes back unchanged on any 8-bit-per-channel surface.
// Inline because present and capture call them once a pixel.
#pragma once

#include <SDL.h>

#include <cstdint>

// Where each channel of a 0x00RRGGBB word sits in a surface word. `native` means the surface
// already uses 0x00RRGGBB, so words copy unchanged; `swapped` that it uses 0x00BBGGRR, with
// 0xFF000000 as alpha or no alpha, as the browser's canvas does.
struct ChannelLayout {
    bool native;
    bool swapped;
    uint8_t redShift, greenShift, blueShift;
    uint8_t redLoss, greenLoss, blueLoss;
    uint32_t redMask, greenMask, blueMask, alphaMask;
};

ChannelLayout layoutOf(const SDL_PixelFormat& format);
constexpr ChannelLayout kNativeLayout{true, false, 16, 8, 0, 0, 0, 0, 0xFF0000u, 0xFF00u, 0xFFu, 0};

inline uint32_t toSurfaceWord(const ChannelLayout& l, uint32_t word) {
    if (l.native) return word;
    const uint32_t r = (word >> 16) & 0xFFu, g = (word >> 8) & 0xFFu, b = word & 0xFFu;
    // An alpha channel is set opaque, as SDL_MapRGB does.
    return ((r >> l.redLoss) << l.redShift & l.redMask) |
           ((g >> l.greenLoss) << l.greenShift & l.greenMask) |
           ((b >> l.blueLoss) << l.blueShift & l.blueMask) | l.alphaMask;
}

inline uint32_t fromSurfaceWord(const ChannelLayout& l, uint32_t word) {
    if (l.native) return word;
    const uint32_t r = ((word & l.redMask) >> l.redShift) << l.redLoss & 0xFFu;
    const uint32_t g = ((word & l.greenMask) >> l.greenShift) << l.greenLoss & 0xFFu;
    const uint32_t b = ((word & l.blueMask) >> l.blueShift) << l.blueLoss & 0xFFu;
    return r << 16 | g << 8 | b;
}
