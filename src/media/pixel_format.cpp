// Reading a surface's channel layout from its SDL pixel format.
#include "media/pixel_format.h"

ChannelLayout layoutOf(const SDL_PixelFormat& f) {
    ChannelLayout l{};
    l.native = f.BytesPerPixel == 4 && f.Rmask == 0xFF0000u && f.Gmask == 0xFF00u &&
               f.Bmask == 0xFFu && f.Amask == 0;
    l.redShift = f.Rshift;
    l.greenShift = f.Gshift;
    l.blueShift = f.Bshift;
    l.redLoss = f.Rloss;
    l.greenLoss = f.Gloss;
    l.blueLoss = f.Bloss;
    l.redMask = f.Rmask;
    l.greenMask = f.Gmask;
    l.blueMask = f.Bmask;
    l.alphaMask = f.Amask;
    return l;
}
