// The timing rule of a recording, kept apart so that every recorder (the renderer's --record
// and the browser page's) applies the same one.
//
// Players show a GIF delay under 2 hundredths of a second as about 10, so a recording never
// writes one: a frame shown less than 2 hundredths before the next one is merged into it (the
// later picture is kept from the earlier one's start). Times are rounded to hundredths on the
// recording's own clock before they are subtracted, so the rounding never adds up and the
// animation lasts what the program did to within one hundredth. The last frame stays until the
// recording ended, and at least as long as the frame before it, so a recording cut short by a
// frame or step limit loops at the program's pace.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t kGifShortestDelayCs = 2;
// The largest delay a GIF frame can carry; a longer one is split over repeated frames.
constexpr uint64_t kGifLongestDelayCs = 65535;

// Milliseconds since the first frame, rounded to hundredths.
constexpr uint64_t hundredthsAt(uint64_t ms) {
    return (ms + 5) / 10;
}

// Whether a frame shown at `startMs` stays a frame of its own when the next one is shown at
// `nextMs`; otherwise the next one takes its place and its start.
constexpr bool keepsItsOwnFrame(uint64_t startMs, uint64_t nextMs) {
    return hundredthsAt(nextMs) >= hundredthsAt(startMs) + kGifShortestDelayCs;
}

// The last frame's delay: from its start to the recording's end, at least the delay of the
// frame before it (0 when there is none), and at least the shortest delay.
constexpr uint64_t lastFrameDelayCs(uint64_t startMs, uint64_t endMs, uint64_t previousCs) {
    const uint64_t start = hundredthsAt(startMs), end = hundredthsAt(endMs);
    const uint64_t own = end > start ? end - start : 0;
    const uint64_t paced = own > previousCs ? own : previousCs;
    return paced > kGifShortestDelayCs ? paced : kGifShortestDelayCs;
}

// The first piece of a delay that a frame can carry, leaving a rest of 0 or at least the
// shortest delay: a delay over the longest one is written as the picture and then repeats of
// it, each with the next piece.
constexpr uint64_t firstDelayPiece(uint64_t delayCs) {
    if (delayCs <= kGifLongestDelayCs) return delayCs;
    return delayCs - kGifLongestDelayCs >= kGifShortestDelayCs
               ? kGifLongestDelayCs
               : kGifLongestDelayCs - kGifShortestDelayCs;
}
