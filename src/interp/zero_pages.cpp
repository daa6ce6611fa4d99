// Clearing large static regions through the kernel's zero pages (zero_pages.h).
#include "interp/zero_pages.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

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
        // On private anonymous memory MADV_DONTNEED drops the pages' contents: the next touch
        // of each finds a zero page. Regions under a page go by hand.
        if (pagesBegin < pagesEnd && madvise(reinterpret_cast<void*>(pagesBegin),
                                             pagesEnd - pagesBegin, MADV_DONTNEED) == 0) {
            std::memset(first, 0, pagesBegin - begin);
            std::memset(reinterpret_cast<void*>(pagesEnd), 0, end - pagesEnd);
            return;
        }
    }
#endif
    std::memset(first, 0, bytes);
}
