// Reading a surface's channel layout from its SDL pixel format.
#include "media/pixel_format.h"

namespace {

// A channel's shift and loss follow from its mask: where its lowest bit sits, and how many of
// a byte's 8 bits it lacks. Emscripten's SDL fills in only the masks.
uint8_t shiftOf(uint32_t mask) {
    return mask == 0 ? 0 : static_cast<uint8_t>(__builtin_ctz(mask));
}

uint8_t lossOf(uint32_t mask) {
    const int bits = __builtin_popcount(mask);
    return static_cast<uint8_t>(bits >= 8 ? 0 : 8 - bits);
}

} // namespace

ChannelLayout layoutOf(const SDL_PixelFormat& f) {
    ChannelLayout l{};
    l.native = f.BytesPerPixel == 4 && f.Rmask == 0xFF0000u && f.Gmask == 0xFF00u &&
               f.Bmask == 0xFFu && f.Amask == 0;
    l.swapped = f.BytesPerPixel == 4 && f.Rmask == 0xFFu && f.Gmask == 0xFF00u &&
                f.Bmask == 0xFF0000u && (f.Amask == 0 || f.Amask == 0xFF000000u);
    l.redShift = shiftOf(f.Rmask);
    l.greenShift = shiftOf(f.Gmask);
    l.blueShift = shiftOf(f.Bmask);
    l.redLoss = lossOf(f.Rmask);
    l.greenLoss = lossOf(f.Gmask);
    l.blueLoss = lossOf(f.Bmask);
    l.redMask = f.Rmask;
    l.greenMask = f.Gmask;
    l.blueMask = f.Bmask;
    l.alphaMask = f.Amask;
    return l;
}
