// A growable heap without serialisation, owned by one call on one thread, and an allocator over it
// for the standard containers. Everything allocated from it goes when the heap is destroyed.
#pragma once

#include <windows.h>

#include <cstddef>
#include <exception>
#include <new>
#include <string>

class PrivateHeap {
public:
    PrivateHeap() : heap_(HeapCreate(HEAP_NO_SERIALIZE, 0, 0)) {}
    ~PrivateHeap() {
        if (heap_) HeapDestroy(heap_);
    }
    PrivateHeap(const PrivateHeap&) = delete;
    PrivateHeap& operator=(const PrivateHeap&) = delete;

    HANDLE Handle() const { return heap_; }

private:
    HANDLE heap_;
};

template <class T>
class PrivateHeapAllocator {
public:
    using value_type = T;

    explicit PrivateHeapAllocator(HANDLE heap) noexcept : heap_(heap) {}
    template <class U>
    PrivateHeapAllocator(const PrivateHeapAllocator<U>& other) noexcept : heap_(other.heap_) {}

    // Out of memory ends the process, as an allocation failure does everywhere in this program.
    T* allocate(std::size_t n) {
        void* p = heap_ ? HeapAlloc(heap_, 0, n * sizeof(T)) : nullptr;
        if (!p) std::terminate();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { HeapFree(heap_, 0, p); }

    template <class U>
    bool operator==(const PrivateHeapAllocator<U>& other) const noexcept {
        return heap_ == other.heap_;
    }
    template <class U>
    bool operator!=(const PrivateHeapAllocator<U>& other) const noexcept {
        return heap_ != other.heap_;
    }

private:
    template <class U>
    friend class PrivateHeapAllocator;
    HANDLE heap_;
};

using PrivateWString =
    std::basic_string<wchar_t, std::char_traits<wchar_t>, PrivateHeapAllocator<wchar_t>>;
