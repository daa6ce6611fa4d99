// Copying the column-major canvas into the row-major surface and back.
//
// Both directions are a transpose, so they walk bands of columns: each column of the band is
// read (or written) in order while the surface row is touched in one short run, which keeps
// both sides in cache even at 1600 x 1200. On a 0x00RRGGBB surface a pixel is a plain copy.
#include "media/screen.h"
#include "media/screen_state.h"

#include <algorithm>

namespace {

constexpr int32_t kBand = 16;

// Calls pixel(canvasIndex, surfaceWord) for every visible pixel, with the canvas stride H.
template <typename Pixel> void walkPixels(const SurfacePixels& surface, Pixel pixel) {
    int32_t w, h;
    visibleSize(w, h);
    if (surface.pixels == nullptr) return;
    const size_t stride = static_cast<size_t>(std::max(screenHeight, 0));
    for (int32_t x0 = 0; x0 < w; x0 += kBand) {
        const int32_t x1 = std::min(x0 + kBand, w);
        for (int32_t y = 0; y < h; ++y) {
            uint32_t* row = surface.pixels + static_cast<size_t>(y) * surface.pitchWords;
            for (int32_t x = x0; x < x1; ++x) pixel(static_cast<size_t>(x) * stride + y, row[x]);
        }
    }
}

} // namespace

void presentCanvas(const uint32_t* canvas) {
    const ChannelLayout layout = screenState.layout;
    walkPixels(lockSurface(),
               [&](size_t i, uint32_t& word) { word = toSurfaceWord(layout, canvas[i]); });
    unlockSurface();
}

void captureScreen(std::vector<uint32_t>& buffer) {
    // Pixels the surface does not cover (it is never smaller in practice) read as black.
    buffer.assign(static_cast<size_t>(std::max(screenWidth, 0)) *
                      static_cast<size_t>(std::max(screenHeight, 0)),
                  0);
    const ChannelLayout layout = screenState.layout;
    walkPixels(lockSurface(),
               [&](size_t i, uint32_t& word) { buffer[i] = fromSurfaceWord(layout, word); });
    unlockSurface();
}
