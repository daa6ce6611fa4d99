// Clearing large static regions without touching the pages that were never written.
#pragma once

#include <cstddef>

// Leaves bytes [start, start + bytes) zero. The whole pages inside are handed back to the
// kernel, which maps fresh zero pages when they are next touched, so a page that was never
// written costs nothing; pages in memory are cleared in place, and the ends by hand. For
// zero-initialised static storage only (private anonymous memory): where pages cannot be
// handed back, the whole region is cleared by hand.
void zeroPages(void* start, size_t bytes);
