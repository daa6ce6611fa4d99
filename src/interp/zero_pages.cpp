// Clearing large static regions through the kernel's zero pages (zero_pages.h).
#include "interp/zero_pages.h"

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__linux__) && defined(MADV_DONTNEED)
// Either way of clearing a page is exact: a store of zeros, or, on private anonymous memory,
// MADV_DONTNEED, after which the next touch finds a zero page. Residence only picks the
// cheaper one. A page in memory was written (or read) since its last clearing and is cleared
// in place, which spares the program that runs next a fault on it; one that is not was never
// touched, or is swapped out, and goes back to the kernel, which costs nothing for the first.
void clearWholePages(unsigned char* first, size_t count, size_t page) {
    std::vector<unsigned char> resident(count);
    if (mincore(first, count * page, resident.data()) != 0) resident.assign(count, 0);
    size_t i = 0;
    while (i < count) {
        const bool inMemory = resident[i] & 1u;
        size_t end = i + 1;
        while (end < count && static_cast<bool>(resident[end] & 1u) == inMemory) end++;
        unsigned char* const run = first + i * page;
        const size_t runBytes = (end - i) * page;
        if (inMemory || madvise(run, runBytes, MADV_DONTNEED) != 0) std::memset(run, 0, runBytes);
        i = end;
    }
}
#endif

} // namespace

void zeroPages(void* start, size_t bytes) {
    unsigned char* const first = static_cast<unsigned char*>(start);
#if defined(__linux__) && defined(MADV_DONTNEED)
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize > 0) {
        const uintptr_t page = static_cast<uintptr_t>(pageSize);
        const uintptr_t begin = reinterpret_cast<uintptr_t>(first);
        const uintptr_t end = begin + bytes;
        const uintptr_t pagesBegin = (begin + page - 1) & ~(page - 1);
        const uintptr_t pagesEnd = end & ~(page - 1);
        if (pagesBegin < pagesEnd) {
            // The ends, short of a whole page, go by hand.
            const size_t head = pagesBegin - begin;
            std::memset(first, 0, head);
            clearWholePages(first + head, (pagesEnd - pagesBegin) / page, page);
            std::memset(first + (pagesEnd - begin), 0, end - pagesEnd);
            return;
        }
    }
#endif
    std::memset(first, 0, bytes);
}
