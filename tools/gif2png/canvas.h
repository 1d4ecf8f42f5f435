// Memory for the decoded canvas. The converter runs once per GIF, so its
// canvas is always fresh memory: faulting it in 4 KiB at a time costs more
// than decoding into it. A large canvas is asked for as huge pages, which
// the system gives where it can (and falls back from where it cannot).
#pragma once

#include <cstddef>

namespace gif2png {

// Raise std::bad_alloc when there is no memory.
void* AllocateCanvas(std::size_t bytes);
void FreeCanvas(void* p, std::size_t bytes) noexcept;

template <class T>
struct TCanvasAllocator {
    using value_type = T;
    TCanvasAllocator() = default;
    template <class U>
    TCanvasAllocator(const TCanvasAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateCanvas(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeCanvas(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TCanvasAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace gif2png
