// Storage straight from the C heap, for the containers of the tagged allocator's own hooks: they run inside
// every allocation, so nothing they keep may allocate through it (global new included).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

template <class T>
struct CHeapAllocator {
    using value_type = T;
    CHeapAllocator() = default;
    template <class U>
    CHeapAllocator(const CHeapAllocator<U>&) {}
    T* allocate(size_t n) {
        void* p = std::malloc(n * sizeof(T));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U>
    bool operator==(const CHeapAllocator<U>&) const {
        return true;
    }
};
