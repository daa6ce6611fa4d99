// Copying the column-major canvas into the row-major surface and back.
//
// Both directions are a transpose. On a 0x00RRGGBB surface a pixel is a plain copy, so the
// words move in 4 x 4 blocks: four loads down four canvas columns, a shuffle, and four stores
// along four surface rows. The blocks walk bands of 64 columns, row block by row block, so the
// band's columns and the four rows being written stay in cache and in the address translation
// buffers even at 1600 x 1200. Surfaces with another channel order convert every word and take
// the plain pixel walk.
#include "media/screen.h"
#include "media/screen_state.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kBand = 64;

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

// One 4 x 4 block of transposeWords: four words from each of four lines of `in`.
void transposeBlock4(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + inStride));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * inStride));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * inStride));
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
    const __m128i ab1 = _mm_unpackhi_epi32(a, b), cd1 = _mm_unpackhi_epi32(c, d);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(ab0, cd0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + outStride), _mm_unpackhi_epi64(ab0, cd0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * outStride), _mm_unpacklo_epi64(ab1, cd1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * outStride), _mm_unpackhi_epi64(ab1, cd1));
#else
    for (size_t j = 0; j < 4; ++j)
        for (size_t i = 0; i < 4; ++i) out[j * outStride + i] = in[i * inStride + j];
#endif
}

// out[j * outStride + i] = in[i * inStride + j] for i < lines, j < length: the lines of `in`
// become the columns of `out`. A line of the canvas is a column, one of the surface a row.
// Whole blocks first; the last lines of a band and the last words of a line one by one.
void transposeWords(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride,
                    int32_t lines, int32_t length) {
    const auto copyOne = [&](int32_t i, int32_t j) {
        out[static_cast<size_t>(j) * outStride + i] = in[static_cast<size_t>(i) * inStride + j];
    };
    const int32_t wholeLength = length & ~3;
    for (int32_t i0 = 0; i0 < lines; i0 += kBand) {
        const int32_t i1 = std::min(i0 + kBand, lines);
        const int32_t wholeLines = i0 + ((i1 - i0) & ~3);
        for (int32_t j = 0; j < wholeLength; j += 4) {
            for (int32_t i = i0; i < wholeLines; i += 4)
                transposeBlock4(in + static_cast<size_t>(i) * inStride + j, inStride,
                                out + static_cast<size_t>(j) * outStride + i, outStride);
            for (int32_t i = wholeLines; i < i1; ++i)
                for (int32_t k = j; k < j + 4; ++k) copyOne(i, k);
        }
        for (int32_t j = wholeLength; j < length; ++j)
            for (int32_t i = i0; i < i1; ++i) copyOne(i, j);
    }
}

} // namespace

void presentCanvas(const uint32_t* canvas) {
    const ChannelLayout layout = screenState.layout;
    const SurfacePixels surface = lockSurface();
    if (layout.native) {
        int32_t w, h;
        visibleSize(w, h);
        if (surface.pixels != nullptr)
            transposeWords(canvas, static_cast<size_t>(std::max(screenHeight, 0)), surface.pixels,
                           static_cast<size_t>(surface.pitchWords), w, h);
    } else {
        walkPixels(surface,
                   [&](size_t i, uint32_t& word) { word = toSurfaceWord(layout, canvas[i]); });
    }
    unlockSurface();
}

void captureScreen(std::vector<uint32_t>& buffer) {
    // Pixels the surface does not cover (it is never smaller in practice) read as black.
    buffer.assign(static_cast<size_t>(std::max(screenWidth, 0)) *
                      static_cast<size_t>(std::max(screenHeight, 0)),
                  0);
    const ChannelLayout layout = screenState.layout;
    const SurfacePixels surface = lockSurface();
    if (layout.native) {
        int32_t w, h;
        visibleSize(w, h);
        if (surface.pixels != nullptr)
            transposeWords(surface.pixels, static_cast<size_t>(surface.pitchWords), buffer.data(),
                           static_cast<size_t>(std::max(screenHeight, 0)), h, w);
    } else {
        walkPixels(surface,
                   [&](size_t i, uint32_t& word) { buffer[i] = fromSurfaceWord(layout, word); });
    }
    unlockSurface();
}
