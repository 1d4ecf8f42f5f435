#include "canvas.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace gif2png {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a huge page zeroed costs more than the small pages it replaces.
constexpr std::size_t kHugeFrom = std::size_t{256} << 10;

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateCanvas(std::size_t bytes) {
    if (bytes < kHugeFrom) return ::operator new(bytes);
    if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    const std::size_t size = Rounded(bytes);
    // Mapped one huge page over, so that an aligned run of them lies inside.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::size_t tail = kHugePage - (aligned - start);
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
    ::madvise(p, size, MADV_HUGEPAGE);  // a hint: small pages where it is refused
    return p;
}

void FreeCanvas(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < kHugeFrom) {
        ::operator delete(p);
        return;
    }
    ::munmap(p, Rounded(bytes));
}

}  // namespace gif2png
