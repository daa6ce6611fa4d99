// Clearing large static regions without touching the pages that were never written.
#pragma once

#include <cstddef>

// Leaves bytes [start, start + bytes) zero without touching a page that was never written: of
// the whole pages inside, those in memory are cleared in place and the rest handed back to the
// kernel, which maps fresh zero pages when they are next touched; the ends are cleared by hand.
// For zero-initialised static storage only (private anonymous memory); where pages cannot be
// handed back, they are cleared by hand.
void zeroPages(void* start, size_t bytes);
