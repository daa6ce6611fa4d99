// Copying the column-major canvas into the row-major surface and back.
//
// Both directions are a transpose. On a 0x00RRGGBB surface a pixel is a plain copy, so the
// words move in square blocks: loads down canvas columns, shuffles, and stores along surface
// rows, 8 x 8 with AVX2 where the processor has it and 4 x 4 with SSE2 otherwise. The blocks
// walk tiles of 64 columns by 256 rows: each column is read in runs of 1 KiB, which the
// hardware prefetchers follow, where 128-byte runs were read far more slowly. Presenting writes the
// surface with streaming stores where its rows allow: nothing reads it back soon, and a streaming
// store need not first fetch the line it fills, so the copy moves each word once each way, as a
// plain copy does. In the browser the 4 x 4 blocks take WebAssembly's 128-bit vectors, which
// have no streaming stores. Surfaces with another channel order convert every word and take the
// plain pixel walk. A redraw after a few pixels changed copies only their rectangle, once
// the window is known to hold the canvas's last presentation untouched (presentCanvasChanges).
#include "media/screen.h"
#include "media/screen_state.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif
// 8 x 8 blocks with AVX2, compiled for it function by function and taken only where the
// processor has it.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KORVANE_WIDE_BLOCKS 1
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kBand = 64;
// A tile of transposeWords: kTileLines lines of `in` (canvas columns when presenting), kTileLength
// words down each. Runs of 1 KiB down each line are long enough for the prefetchers to follow,
// and a tile's 64 KiB stay in the second-level cache while its blocks read them.
constexpr int32_t kTileLines = 64;
constexpr int32_t kTileLength = 256;

// Whether transposes may take 8 x 8 blocks where the processor has AVX2.
bool wideAllowed = true;

bool processorHasWideBlocks() {
#ifdef KORVANE_WIDE_BLOCKS
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
#else
    return false;
#endif
}

// Four words at once, in whatever vectors the target has: GCC's and clang's vector types carry
// the same arithmetic to SSE2 and to WebAssembly's 128-bit vectors.
typedef uint32_t FourWords __attribute__((vector_size(16)));

// How the blocks change each word on its way, one at a time or four at once. SameWords: the
// surface is 0x00RRGGBB, as the canvas. SwappedRedBlue: the surface is 0x00BBGGRR (the
// browser's canvas keeps its bytes in the order red, green, blue, alpha), the same exchange
// both ways, with Fill in the top byte: the surface's opaque alpha when presenting, 0 when
// capturing.
struct SameWords {
    static uint32_t word(uint32_t w) { return w; }
    static FourWords lanes(FourWords v) { return v; }
};

template <uint32_t Fill> struct SwappedRedBlue {
    template <typename W> static W changed(W w) {
        return (w & 0xFFu) << 16 | (w & 0xFF00u) | (w >> 16 & 0xFFu) | Fill;
    }
    static uint32_t word(uint32_t w) { return changed(w); }
#if defined(__wasm_simd128__)
    // WebAssembly's vectors shuffle bytes in any order, which SSE2 cannot: one shuffle puts
    // red and blue in place, and the top byte is replaced. A third faster than the shifts.
    static FourWords lanes(FourWords v) {
        const v128_t bytes = wasm_i8x16_shuffle((v128_t)v, (v128_t)v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9,
                                                8, 11, 14, 13, 12, 15);
        return ((FourWords)bytes & 0xFFFFFFu) | Fill;
    }
#else
    static FourWords lanes(FourWords v) {
        return changed(v);
    }
#endif
};

// A block's row of four words, in the target's own vector type, changed as Words says.
template <typename Words, typename Vector> Vector changedRow(Vector v) {
    return (Vector)Words::lanes((FourWords)v);
}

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

using BlockCopy = void (*)(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride);

// One 4 x 4 block of transposeWords: four words from each of four lines of `in`, changed as
// Words says. Streaming stores need `out` and its stride on 16-byte boundaries.
template <bool Stream, typename Words>
inline void transposeBlock4(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + inStride));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * inStride));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * inStride));
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
    const __m128i ab1 = _mm_unpackhi_epi32(a, b), cd1 = _mm_unpackhi_epi32(c, d);
    const __m128i rows[4] = {changedRow<Words>(_mm_unpacklo_epi64(ab0, cd0)),
                             changedRow<Words>(_mm_unpackhi_epi64(ab0, cd0)),
                             changedRow<Words>(_mm_unpacklo_epi64(ab1, cd1)),
                             changedRow<Words>(_mm_unpackhi_epi64(ab1, cd1))};
    for (size_t j = 0; j < 4; ++j) {
        __m128i* to = reinterpret_cast<__m128i*>(out + j * outStride);
        if (Stream)
            _mm_stream_si128(to, rows[j]);
        else
            _mm_storeu_si128(to, rows[j]);
    }
#elif defined(__wasm_simd128__)
    const v128_t a = wasm_v128_load(in);
    const v128_t b = wasm_v128_load(in + inStride);
    const v128_t c = wasm_v128_load(in + 2 * inStride);
    const v128_t d = wasm_v128_load(in + 3 * inStride);
    const v128_t ab0 = wasm_i32x4_shuffle(a, b, 0, 4, 1, 5),
                 cd0 = wasm_i32x4_shuffle(c, d, 0, 4, 1, 5);
    const v128_t ab1 = wasm_i32x4_shuffle(a, b, 2, 6, 3, 7),
                 cd1 = wasm_i32x4_shuffle(c, d, 2, 6, 3, 7);
    wasm_v128_store(out, changedRow<Words>(wasm_i64x2_shuffle(ab0, cd0, 0, 2)));
    wasm_v128_store(out + outStride, changedRow<Words>(wasm_i64x2_shuffle(ab0, cd0, 1, 3)));
    wasm_v128_store(out + 2 * outStride, changedRow<Words>(wasm_i64x2_shuffle(ab1, cd1, 0, 2)));
    wasm_v128_store(out + 3 * outStride, changedRow<Words>(wasm_i64x2_shuffle(ab1, cd1, 1, 3)));
#else
    for (size_t j = 0; j < 4; ++j)
        for (size_t i = 0; i < 4; ++i) out[j * outStride + i] = Words::word(in[i * inStride + j]);
#endif
}

// Whole blocks of Block x Block words over `lines` lines of `length` words (both multiples of
// Block), tile by tile.
template <int32_t Block, BlockCopy Copy>
inline __attribute__((always_inline)) void transposeTiles(const uint32_t* in, size_t inStride,
                                                          uint32_t* out, size_t outStride,
                                                          int32_t lines, int32_t length) {
    for (int32_t j0 = 0; j0 < length; j0 += kTileLength) {
        const int32_t j1 = std::min(j0 + kTileLength, length);
        for (int32_t i0 = 0; i0 < lines; i0 += kTileLines) {
            const size_t i1 = static_cast<size_t>(std::min(i0 + kTileLines, lines));
            for (int32_t j = j0; j < j1; j += Block) {
                // Line 0 at word j, and row j: each block's place is an offset from these that
                // the compiler steps, and no pointer is formed past the last block.
                const uint32_t* from = in + j;
                uint32_t* to = out + static_cast<size_t>(j) * outStride;
                for (size_t i = static_cast<size_t>(i0); i < i1; i += Block)
                    Copy(from + i * inStride, inStride, to + i, outStride);
            }
        }
    }
}

template <bool Stream, typename Words>
void transposeTiles4(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride,
                     int32_t lines, int32_t length) {
    transposeTiles<4, transposeBlock4<Stream, Words>>(in, inStride, out, outStride, lines, length);
}

#ifdef KORVANE_WIDE_BLOCKS
// One 8 x 8 block with AVX2: eight words from each of eight lines of `in`. Streaming stores need
// `out` and its stride on 32-byte boundaries.
template <bool Stream>
__attribute__((target("avx2"))) inline void transposeBlock8(const uint32_t* in, size_t inStride,
                                                            uint32_t* out, size_t outStride) {
    __m256i line[8], pair[8], quad[8];
    for (size_t i = 0; i < 8; ++i)
        line[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i * inStride));
    // Within each 128-bit half: pairs of lines interleaved by words, then by pairs of words.
    for (size_t i = 0; i < 8; i += 2) {
        pair[i] = _mm256_unpacklo_epi32(line[i], line[i + 1]);
        pair[i + 1] = _mm256_unpackhi_epi32(line[i], line[i + 1]);
    }
    for (size_t i = 0; i < 8; i += 4) {
        quad[i] = _mm256_unpacklo_epi64(pair[i], pair[i + 2]);
        quad[i + 1] = _mm256_unpackhi_epi64(pair[i], pair[i + 2]);
        quad[i + 2] = _mm256_unpacklo_epi64(pair[i + 1], pair[i + 3]);
        quad[i + 3] = _mm256_unpackhi_epi64(pair[i + 1], pair[i + 3]);
    }
    // quad[k] holds word k of lines 0-3 in its low half and word k + 4 in its high half; the
    // halves of lines 4-7 are in quad[k + 4].
    for (size_t k = 0; k < 4; ++k) {
        const __m256i low = _mm256_permute2x128_si256(quad[k], quad[k + 4], 0x20);
        const __m256i high = _mm256_permute2x128_si256(quad[k], quad[k + 4], 0x31);
        __m256i* toLow = reinterpret_cast<__m256i*>(out + k * outStride);
        __m256i* toHigh = reinterpret_cast<__m256i*>(out + (k + 4) * outStride);
        if (Stream) {
            _mm256_stream_si256(toLow, low);
            _mm256_stream_si256(toHigh, high);
        } else {
            _mm256_storeu_si256(toLow, low);
            _mm256_storeu_si256(toHigh, high);
        }
    }
}

template <bool Stream>
__attribute__((target("avx2"))) void transposeTiles8(const uint32_t* in, size_t inStride,
                                                     uint32_t* out, size_t outStride, int32_t lines,
                                                     int32_t length) {
    transposeTiles<8, transposeBlock8<Stream>>(in, inStride, out, outStride, lines, length);
}
#endif

// out[j * outStride + i] = in[i * inStride + j] for i < lines, j < length: the lines of `in`
// become the columns of `out`. A line of the canvas is a column, one of the surface a row.
// Whole 8 x 8 blocks where the processor has AVX2 (for words copied as they are), whole 4 x 4
// blocks in what they leave, then the last lines and the last words of every line one by one.
template <bool Stream, typename Words = SameWords>
void transposeWords(const uint32_t* in, size_t inStride, uint32_t* out, size_t outStride,
                    int32_t lines, int32_t length) {
    const auto copyOne = [&](int32_t i, int32_t j) {
        out[static_cast<size_t>(j) * outStride + i] =
            Words::word(in[static_cast<size_t>(i) * inStride + j]);
    };
    // [0, wideLines) x [0, wideLength) goes in 8 x 8 blocks.
    int32_t wideLines = 0, wideLength = 0;
#ifdef KORVANE_WIDE_BLOCKS
    if (std::is_same<Words, SameWords>::value && wideAllowed && processorHasWideBlocks()) {
        wideLines = lines & ~7;
        wideLength = length & ~7;
        transposeTiles8<Stream>(in, inStride, out, outStride, wideLines, wideLength);
    }
#endif
    const int32_t wholeLines = lines & ~3, wholeLength = length & ~3;
    transposeTiles4<Stream, Words>(in + static_cast<size_t>(wideLines) * inStride, inStride,
                                   out + wideLines, outStride, wholeLines - wideLines, wholeLength);
    transposeTiles4<Stream, Words>(in + wideLength, inStride,
                                   out + static_cast<size_t>(wideLength) * outStride, outStride,
                                   wideLines, wholeLength - wideLength);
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
template <bool Stream, typename Words>
void presentColumns(const uint32_t* canvas, size_t stride, const SurfacePixels& surface,
                    int32_t from, int32_t to, int32_t rows) {
    transposeWords<Stream, Words>(canvas + static_cast<size_t>(from) * stride, stride,
                                  surface.pixels + from, static_cast<size_t>(surface.pitchWords),
                                  to - from, rows);
}

// Streams the columns whose words fill whole 64-byte lines of every surface row, and stores the
// others: a streaming store that fills only part of a line costs far more than a plain one.
// That needs rows that start at the same place in a line, and pixels on a 16-byte boundary,
// so that the first whole line starts at a whole block.
template <typename Words>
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
        presentColumns<false, Words>(canvas, stride, surface, 0, w, h);
        return;
    }
    presentColumns<false, Words>(canvas, stride, surface, 0, lead, h);
    presentColumns<true, Words>(canvas, stride, surface, lead, end, h);
    presentColumns<false, Words>(canvas, stride, surface, end, w, h);
}

} // namespace

bool allowWideTransposes(bool allowed) {
    wideAllowed = allowed;
    return allowed && processorHasWideBlocks();
}

namespace {

// What the window shows since the last presentation: the canvas it copied, at which size, and
// the surface's change count just after it, which any later write to the pixels moves.
struct Presentation {
    const uint32_t* canvas = nullptr;
    int32_t width = 0, height = 0;
    uint64_t changesAfter = 0;
};

Presentation lastPresentation;

// Copies the canvas rectangle [x0, x1) x [y0, y1), already inside the visible part, onto the
// surface.
void presentRectangle(const uint32_t* canvas, const SurfacePixels& surface, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1) {
    const ChannelLayout layout = screenState.layout;
    const size_t stride = static_cast<size_t>(std::max(screenHeight, 0));
    const size_t pitch = static_cast<size_t>(surface.pitchWords);
    const uint32_t* from = canvas + static_cast<size_t>(x0) * stride + static_cast<size_t>(y0);
    uint32_t* to = surface.pixels + static_cast<size_t>(y0) * pitch + static_cast<size_t>(x0);
    if (layout.native)
        transposeWords<false>(from, stride, to, pitch, x1 - x0, y1 - y0);
    else if (layout.swapped && layout.alphaMask != 0)
        transposeWords<false, SwappedRedBlue<0xFF000000u>>(from, stride, to, pitch, x1 - x0,
                                                           y1 - y0);
    else if (layout.swapped)
        transposeWords<false, SwappedRedBlue<0>>(from, stride, to, pitch, x1 - x0, y1 - y0);
    else
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                surface.pixels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x)] =
                    toSurfaceWord(layout,
                                  canvas[static_cast<size_t>(x) * stride + static_cast<size_t>(y)]);
}

void notePresentation(const uint32_t* canvas) {
    lastPresentation.canvas = canvas;
    lastPresentation.width = screenWidth;
    lastPresentation.height = screenHeight;
    lastPresentation.changesAfter = screenState.surfaceChanges;
}

} // namespace

void presentCanvas(const uint32_t* canvas) {
    const ChannelLayout layout = screenState.layout;
    const SurfacePixels surface = lockSurface();
    int32_t w, h;
    visibleSize(w, h);
    const size_t stride = static_cast<size_t>(std::max(screenHeight, 0));
    if (surface.pixels != nullptr && (layout.native || layout.swapped)) {
        if (layout.native)
            presentWords<SameWords>(canvas, stride, surface, w, h);
        else if (layout.alphaMask != 0)
            presentWords<SwappedRedBlue<0xFF000000u>>(canvas, stride, surface, w, h);
        else
            presentWords<SwappedRedBlue<0>>(canvas, stride, surface, w, h);
    } else {
        walkPixels(surface,
                   [&](size_t i, uint32_t& word) { word = toSurfaceWord(layout, canvas[i]); });
    }
    unlockSurface();
    notePresentation(canvas);
}

// A program that redraws after every few pixels copies the few it drew rather than the whole
// window. The browser keeps the whole copy: its page tests are the ones that check its picture.
void presentCanvasChanges(const uint32_t* canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
#ifdef __EMSCRIPTEN__
    const bool stillShown = false;
#else
    const bool stillShown = lastPresentation.canvas == canvas &&
                            lastPresentation.width == screenWidth &&
                            lastPresentation.height == screenHeight &&
                            lastPresentation.changesAfter == screenState.surfaceChanges;
#endif
    if (!stillShown) {
        presentCanvas(canvas);
        return;
    }
    const SurfacePixels surface = lockSurface();
    int32_t w, h;
    visibleSize(w, h);
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w), y1 = std::min(y1, h);
    if (surface.pixels != nullptr && x0 < x1 && y0 < y1)
        presentRectangle(canvas, surface, x0, y0, x1, y1);
    unlockSurface();
    notePresentation(canvas);
}

void captureScreen(std::vector<uint32_t>& buffer) {
    // Pixels the surface does not cover (it is never smaller in practice) read as black.
    buffer.assign(static_cast<size_t>(std::max(screenWidth, 0)) *
                      static_cast<size_t>(std::max(screenHeight, 0)),
                  0);
    const ChannelLayout layout = screenState.layout;
    const SurfacePixels surface = lockSurfaceForReading();
    int32_t w, h;
    visibleSize(w, h);
    const size_t pitch = static_cast<size_t>(surface.pitchWords);
    const size_t stride = static_cast<size_t>(std::max(screenHeight, 0));
    if (surface.pixels != nullptr && (layout.native || layout.swapped)) {
        if (layout.native)
            transposeWords<false>(surface.pixels, pitch, buffer.data(), stride, h, w);
        else
            transposeWords<false, SwappedRedBlue<0>>(surface.pixels, pitch, buffer.data(), stride,
                                                     h, w);
    } else {
        walkPixels(surface,
                   [&](size_t i, uint32_t& word) { buffer[i] = fromSurfaceWord(layout, word); });
    }
    unlockSurface();
}
