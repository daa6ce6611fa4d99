// An allocator whose memory comes zeroed from calloc and whose elements are left as they come,
// so that a large buffer of zero bytes costs no page until something is written to it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

template <class T> struct ZeroedAllocator {
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U> explicit ZeroedAllocator(const ZeroedAllocator<U>&) {}

    T* allocate(std::size_t n) {
        void* memory = std::calloc(n, sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) { std::free(memory); }

    // A value-initialised element is the zero calloc gave it already; only others are built.
    template <class U> void construct(U*) noexcept {}
    template <class U, class... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <class U> bool operator==(const ZeroedAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const ZeroedAllocator<U>&) const { return false; }
};
