// plotPixel's rules taken four pixels at a time over a run, in SSE2 vectors where the machine
// has them, and through shadeWord one pixel at a time for the last few pixels and elsewhere.
//
// Four pixel words fill one vector; widened, their channels fill two vectors of eight 16-bit
// lanes, and every sum and product of the rules fits such a lane exactly (drawing_mode.h), so
// the lanes compute exactly what shadeWord computes. The fourth byte of each word is zero in
// every operand and so comes out zero. Everything that depends only on the pen is worked out
// once per run: the pen's lanes and its share of the blend, the colour-2 test as masks, and
// the patterns, which repeat every six pixels along a run, so every twelve pixels (three
// vectors) along the loop. A gradient that varies along the run reads its weights from a table
// made once per span.
#include "graphics/pen_runs.h"

#include "graphics/drawing_mode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace drawing_mode;

// Runs pixel by pixel through shadeWord, from pixel `from` of the run on.
void shadeEach(const Pen& pen, uint32_t* first, size_t stride, bool down, uint32_t col,
               uint32_t row, uint32_t from, uint32_t count, uint32_t w, uint32_t h) {
    for (uint32_t i = from; i < count; ++i) {
        uint32_t& word = first[i * stride];
        word = shadeWord(pen, down ? col : col + i, down ? row + i : row, w, h, word);
    }
}

#if defined(__SSE2__)

// The largest span of a window's gradient, W + H at 1600 x 1200. A larger one, which only a
// canvas size set without a window can give, is shaded through shadeWord.
constexpr uint64_t kTableSpan = 2800;

// The gradient byte u at every position 0 .. span - 1 of one span, repeated in the three
// colour bytes so that four weights widen into the lanes of four pixels' channels. One table
// for each kind of gradient, made again when its span changes.
struct WeightTable {
    uint64_t span;
    uint32_t weights[kTableSpan];
};

WeightTable weightTables[3];

const uint32_t* weightTable(uint32_t gradient, uint64_t span) {
    WeightTable& table = weightTables[gradient / kHorizontalGradient - 1];
    if (table.span != span) {
        for (uint64_t q = 0; q < span; ++q)
            table.weights[q] = gradientByte(span - q, span) * 0x010101u;
        table.span = span;
    }
    return table.weights;
}

// The channels of four pixels, two pixels to a vector of 16-bit lanes.
struct Lanes {
    __m128i lo, hi;
};

Lanes widen(__m128i words) {
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(words, zero), _mm_unpackhi_epi8(words, zero)};
}

__m128i narrow(Lanes l) {
    return _mm_packus_epi16(l.lo, l.hi);
}

__m128i splat16(uint32_t v) {
    return _mm_set1_epi16(static_cast<int16_t>(v));
}

__m128i splat32(uint32_t v) {
    return _mm_set1_epi32(static_cast<int32_t>(v));
}

// weighted(a, wa, b, wb) of drawing_mode.h, lane by lane.
__m128i weightedLanes(__m128i a, __m128i wa, __m128i b, __m128i wb) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, wa), _mm_mullo_epi16(b, wb)), 8);
}

// Everything about the Pen that stays the same along a run, as vectors.
struct RunPen {
    __m128i colourBytes;    // 0x00FFFFFF in every word: the old pixel's colour bytes
    __m128i invert;         // 0x00FFFFFF in every word where mode bit 2 is set, else 0
    __m128i penWords;       // the pen colour of every pixel, where it is one colour
    __m128i pen;            // the same in 16-bit lanes
    __m128i penShare;       // pen * (256 - t), the pen's part of the transparency blend
    __m128i colour, second; // the plain and the second colour in lanes, for a gradient
    __m128i t, t255, t256;  // t, 255 - t and 256 - t in every lane
    __m128i secondWords, protect, only, half; // the colour-2 test (SecondColourTest)
    __m128i patterns[3]; // where the patterns put the old pixel back, pixels 0-3, 4-7, 8-11
};

// The blend of `kind` for the pen lanes p over the old lanes o (blendChannel).
template <uint32_t Kind> __m128i blendLanes(const RunPen& v, __m128i p, __m128i o, bool shared) {
    switch (Kind) {
    case kTransparencyBlend:
        if (shared) return _mm_srli_epi16(_mm_add_epi16(v.penShare, _mm_mullo_epi16(o, v.t)), 8);
        return weightedLanes(p, v.t256, o, v.t);
    case kMultiplyBlend:
        return weightedLanes(_mm_srli_epi16(_mm_mullo_epi16(p, o), 8), v.t255, o, v.t);
    default: {
        // old + 2 * pen - 256 lies in -256..509, so it saturates as a signed lane.
        __m128i lit = _mm_sub_epi16(_mm_add_epi16(o, _mm_add_epi16(p, p)), splat16(256));
        lit = _mm_min_epi16(_mm_max_epi16(lit, _mm_setzero_si128()), splat16(255));
        return weightedLanes(lit, v.t255, o, v.t);
    }
    }
}

// One run, four pixels at a time, for `groups` groups of four. Kind is the blend, Varying
// says that weights (the run's first pixel's) give each pixel its own pen colour, Finishing
// that a colour-2 test or a pattern applies, Down that the words are consecutive.
template <uint32_t Kind, bool Varying, bool Finishing, bool Down>
void shadeGroups(const RunPen& v, uint32_t* first, size_t stride, uint32_t groups,
                 const uint32_t* weights) {
    const size_t s = stride;
    uint32_t phase = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t* const at = first + static_cast<size_t>(g) * 4 * s;
        __m128i old;
        if (Down)
            old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        else
            old = _mm_set_epi32(static_cast<int32_t>(at[3 * s]), static_cast<int32_t>(at[2 * s]),
                                static_cast<int32_t>(at[s]), static_cast<int32_t>(at[0]));
        old = _mm_xor_si128(_mm_and_si128(old, v.colourBytes), v.invert);

        Lanes pen = {v.pen, v.pen};
        if (Varying) {
            const Lanes u =
                widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 4 * g)));
            const __m128i full = splat16(255);
            pen = {weightedLanes(v.colour, u.lo, v.second, _mm_sub_epi16(full, u.lo)),
                   weightedLanes(v.colour, u.hi, v.second, _mm_sub_epi16(full, u.hi))};
        }
        __m128i out;
        if (Kind == 0) {
            out = Varying ? narrow(pen) : v.penWords;
        } else {
            const Lanes o = widen(old);
            out = narrow({blendLanes<Kind>(v, pen.lo, o.lo, !Varying),
                          blendLanes<Kind>(v, pen.hi, o.hi, !Varying)});
        }
        if (Finishing) {
            const __m128i same = _mm_cmpeq_epi32(old, v.secondWords);
            const __m128i half = _mm_and_si128(same, v.half);
            const __m128i halfWay = _mm_add_epi32(
                _mm_and_si128(out, old),
                _mm_srli_epi32(_mm_and_si128(_mm_xor_si128(out, old), splat32(0xFEFEFEu)), 1));
            out = _mm_or_si128(_mm_and_si128(half, halfWay), _mm_andnot_si128(half, out));
            const __m128i back =
                _mm_or_si128(v.patterns[phase], _mm_or_si128(_mm_and_si128(same, v.protect),
                                                             _mm_andnot_si128(same, v.only)));
            out = _mm_or_si128(_mm_and_si128(back, old), _mm_andnot_si128(back, out));
            phase = phase == 2 ? 0 : phase + 1;
        }
        if (Down) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
        } else {
            at[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
            at[s] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
            at[2 * s] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 8)));
            at[3 * s] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 12)));
        }
    }
}

using GroupShader = void (*)(const RunPen&, uint32_t*, size_t, uint32_t, const uint32_t*);

template <uint32_t Kind, bool Varying, bool Finishing> GroupShader groupShader(bool down) {
    return down ? shadeGroups<Kind, Varying, Finishing, true>
                : shadeGroups<Kind, Varying, Finishing, false>;
}

template <uint32_t Kind> GroupShader groupShader(bool varying, bool finishing, bool down) {
    if (varying)
        return finishing ? groupShader<Kind, true, true>(down)
                         : groupShader<Kind, true, false>(down);
    return finishing ? groupShader<Kind, false, true>(down) : groupShader<Kind, false, false>(down);
}

GroupShader groupShader(uint32_t kind, bool varying, bool finishing, bool down) {
    switch (kind) {
    case kTransparencyBlend: return groupShader<kTransparencyBlend>(varying, finishing, down);
    case kMultiplyBlend: return groupShader<kMultiplyBlend>(varying, finishing, down);
    case kBlends: return groupShader<kBlends>(varying, finishing, down);
    default: return groupShader<0>(varying, finishing, down);
    }
}

// Shades the run's whole groups of four and returns how many pixels that covered: none for the
// second colour drawn plainly and for a gradient span beyond the table.
uint32_t shadeVectors(const Pen& pen, uint32_t* first, size_t stride, bool down, uint32_t col,
                      uint32_t row, uint32_t count, uint32_t w, uint32_t h) {
    const uint32_t mode = pen.mode;
    if (mode == kPlainSecondColour || count < 4) return 0;
    RunPen v;
    v.colourBytes = splat32(0xFFFFFFu);
    v.invert = splat32((mode & kInvertOld) ? 0xFFFFFFu : 0u);
    const uint32_t t = pen.transparency;
    v.t = splat16(t);
    v.t255 = splat16(255 - t);
    v.t256 = splat16(256 - t);

    // A gradient that follows the run's direction, or the diagonal one, varies along it;
    // otherwise the whole run has the pen colour of its first pixel.
    uint32_t colour = pen.colour;
    const uint32_t gradient = mode & kGradients;
    const bool varying =
        gradient == kGradients || (gradient != 0 && (gradient == kVerticalGradient) == down);
    const uint32_t* weights = nullptr;
    if (gradient != 0) {
        uint64_t span, left;
        gradientAxis(mode, col, row, w, h, span, left);
        if (varying) {
            if (span > kTableSpan) return 0;
            weights = weightTable(gradient, span) + (span - left);
        } else {
            colour = fadePixel(colour, pen.second, gradientByte(left, span));
        }
    }
    v.penWords = splat32(colour);
    v.pen = widen(v.penWords).lo;
    v.penShare = _mm_mullo_epi16(v.pen, v.t256);
    v.colour = widen(splat32(pen.colour)).lo;
    v.second = widen(splat32(pen.second)).lo;

    const SecondColourTest test = secondColourTest(mode, pen.second);
    v.secondWords = splat32(test.second);
    v.protect = splat32(test.protect);
    v.only = splat32(test.only);
    v.half = splat32(test.half);
    uint32_t back[12];
    for (uint32_t j = 0; j < 12; ++j)
        back[j] = patternKeepsOld(mode, down ? col : col + j, down ? row + j : row) ? ~0u : 0u;
    for (uint32_t k = 0; k < 3; ++k)
        v.patterns[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(back + 4 * k));

    const bool finishing = (mode & (kSecondColourTests | kPatterns)) != 0;
    groupShader(mode & kBlends, varying, finishing, down)(v, first, stride, count / 4, weights);
    return count / 4 * 4;
}

#endif

} // namespace

void shadeRun(const Pen& pen, uint32_t* first, size_t stride, bool down, uint32_t col, uint32_t row,
              uint32_t count, uint32_t w, uint32_t h) {
    if (pen.plain) {
        for (uint32_t i = 0; i < count; ++i) first[i * stride] = pen.word;
        return;
    }
    uint32_t done = 0;
#if defined(__SSE2__)
    done = shadeVectors(pen, first, stride, down, col, row, count, w, h);
#endif
    shadeEach(pen, first, stride, down, col, row, done, count, w, h);
}
