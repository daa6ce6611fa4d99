// Clearing through zero pages: exactly the bytes asked for, whatever their alignment, and
// nothing on either side.
#include "interp/zero_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kPage = 4096;
alignas(4096) uint8_t region[8 * kPage];

struct Span {
    size_t offset;
    size_t bytes;
};

TEST(ZeroPages, ClearsExactlyTheSpanAndKeepsItsNeighbours) {
    const Span spans[] = {
        {0, sizeof region},     // whole pages only
        {1, sizeof region - 2}, // ragged at both ends
        {kPage - 1, kPage + 2}, // one whole page with a byte on each side
        {kPage + 5, 100},       // inside one page
        {3 * kPage, 2 * kPage}, // page-aligned in the middle
        {2 * kPage + 9, 0},     // empty
    };
    for (const Span& span : spans) {
        std::memset(region, 0xAB, sizeof region);
        zeroPages(region + span.offset, span.bytes);
        size_t wrong = 0;
        for (size_t i = 0; i < sizeof region; ++i) {
            const bool inside = i >= span.offset && i < span.offset + span.bytes;
            wrong += region[i] != (inside ? 0 : 0xAB);
        }
        EXPECT_EQ(wrong, 0u) << "offset " << span.offset << ", " << span.bytes << " bytes";
    }
}

// Pages in memory are cleared in place and the others handed back: a region where only some
// pages were ever written, in runs of each kind, reads zero throughout, keeping its ends.
alignas(4096) uint8_t sparse[16 * kPage];

TEST(ZeroPages, ClearsARegionOfWrittenAndNeverTouchedPages) {
    const size_t written[] = {2, 3, 7, 10, 11, 12};
    sparse[0] = 1;
    sparse[sizeof sparse - 1] = 1;
    for (size_t page : written) sparse[page * kPage + 17] = 0xCD;
    zeroPages(sparse + 1, sizeof sparse - 2);
    size_t wrong = 0;
    for (size_t i = 1; i + 1 < sizeof sparse; ++i) wrong += sparse[i] != 0;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(sparse[0], 1);
    EXPECT_EQ(sparse[sizeof sparse - 1], 1);
}

} // namespace
