// Copying the column-major canvas into the row-major surface and back.
//
// Both directions are a transpose. On a 0x00RRGGBB surface a pixel is a plain copy, so the
// words move in 4 x 4 blocks: four loads down four canvas columns, a shuffle, and four stores
// along four surface rows. The blocks walk tiles of 32 x 32 words, four rows at a time, so a
// tile's columns and rows stay in cache and in the address translation buffers even at
// 1600 x 1200. Presenting writes the surface with streaming stores where its rows allow:
// nothing reads it back soon, and a streaming store need not first fetch the line it fills, so
// the copy moves each word once each way, as a plain copy does. Surfaces with another channel
// order convert every word and take the plain pixel walk.
#include "media/screen.h"
#include "media/screen_state.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kBand = 64;
constexpr int32_t kTile = 32;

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

// One 4 x 4 block of transposeWords: four words from each of four lines of `in`. Streaming
// stores need `out` and its stride on 16-byte boundaries.
template <bool Stream>
void transposeBlock4(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + inStride));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * inStride));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * inStride));
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
    const __m128i ab1 = _mm_unpackhi_epi32(a, b), cd1 = _mm_unpackhi_epi32(c, d);
    const __m128i rows[4] = {_mm_unpacklo_epi64(ab0, cd0), _mm_unpackhi_epi64(ab0, cd0),
                             _mm_unpacklo_epi64(ab1, cd1), _mm_unpackhi_epi64(ab1, cd1)};
    for (size_t j = 0; j < 4; ++j) {
        __m128i* to = reinterpret_cast<__m128i*>(out + j * outStride);
        if (Stream)
            _mm_stream_si128(to, rows[j]);
        else
            _mm_storeu_si128(to, rows[j]);
    }
#else
    for (size_t j = 0; j < 4; ++j)
        for (size_t i = 0; i < 4; ++i) out[j * outStride + i] = in[i * inStride + j];
#endif
}

// out[j * outStride + i] = in[i * inStride + j] for i < lines, j < length: the lines of `in`
// become the columns of `out`. A line of the canvas is a column, one of the surface a row.
// Whole blocks tile by tile; then the last lines and the last words of every line one by one.
template <bool Stream>
void transposeWords(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride,
                    int32_t lines, int32_t length) {
    const auto copyOne = [&](int32_t i, int32_t j) {
        out[static_cast<size_t>(j) * outStride + i] = in[static_cast<size_t>(i) * inStride + j];
    };
    const int32_t wholeLines = lines & ~3, wholeLength = length & ~3;
    for (int32_t j0 = 0; j0 < wholeLength; j0 += kTile) {
        const int32_t j1 = std::min(j0 + kTile, wholeLength);
        for (int32_t i0 = 0; i0 < wholeLines; i0 += kTile) {
            const int32_t i1 = std::min(i0 + kTile, wholeLines);
            for (int32_t j = j0; j < j1; j += 4)
                for (int32_t i = i0; i < i1; i += 4)
                    transposeBlock4<Stream>(in + static_cast<size_t>(i) * inStride + j, inStride,
                                            out + static_cast<size_t>(j) * outStride + i,
                                            outStride);
        }
    }
    for (int32_t i = wholeLines; i < lines; ++i)
        for (int32_t j = 0; j < length; ++j) copyOne(i, j);
    for (int32_t j = wholeLength; j < length; ++j)
        for (int32_t i = 0; i < wholeLines; ++i) copyOne(i, j);
#if defined(__SSE2__)
    // Streaming stores are weakly ordered; later reads of the surface must see them.
    if (Stream) _mm_sfence();
#endif
}

// The canvas's columns `from` .. `to` - 1 into the same columns of the surface.
template <bool Stream>
void presentColumns(const uint32_t* canvas, size_t stride, const SurfacePixels& surface,
                    int32_t from, int32_t to, int32_t rows) {
    transposeWords<Stream>(canvas + static_cast<size_t>(from) * stride, stride,
                           surface.pixels + from, static_cast<size_t>(surface.pitchWords),
                           to - from, rows);
}

// Streams the columns whose words fill whole 64-byte lines of every surface row, and stores the
// others: a streaming store that fills only part of a line costs far more than a plain one.
// That needs rows that start at the same place in a line, and pixels on a 16-byte boundary,
// so that the first whole line starts at a whole block.
void presentWords(const uint32_t* canvas, size_t stride, const SurfacePixels& surface, int32_t w,
                  int32_t h) {
    constexpr uintptr_t kLine = 64;
    const uintptr_t start = reinterpret_cast<uintptr_t>(surface.pixels);
    const uintptr_t pitchBytes = static_cast<uintptr_t>(surface.pitchWords) * 4;
    int32_t lead = 0, end = 0;
    if (start % 16 == 0 && pitchBytes % kLine == 0) {
        lead = std::min(w, static_cast<int32_t>((kLine - start % kLine) % kLine / 4));
        end = lead + (w - lead) / 16 * 16;
    }
    if (end == lead) {
        presentColumns<false>(canvas, stride, surface, 0, w, h);
        return;
    }
    presentColumns<false>(canvas, stride, surface, 0, lead, h);
    presentColumns<true>(canvas, stride, surface, lead, end, h);
    presentColumns<false>(canvas, stride, surface, end, w, h);
}

} // namespace

void presentCanvas(const uint32_t* canvas) {
    const ChannelLayout layout = screenState.layout;
    const SurfacePixels surface = lockSurface();
    if (layout.native) {
        int32_t w, h;
        visibleSize(w, h);
        if (surface.pixels != nullptr)
            presentWords(canvas, static_cast<size_t>(std::max(screenHeight, 0)), surface, w, h);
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
            transposeWords<false>(surface.pixels, static_cast<size_t>(surface.pitchWords),
                                  buffer.data(), static_cast<size_t>(std::max(screenHeight, 0)), h,
                                  w);
    } else {
        walkPixels(surface,
                   [&](size_t i, uint32_t& word) { buffer[i] = fromSurfaceWord(layout, word); });
    }
    unlockSurface();
}
