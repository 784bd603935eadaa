// Replaces the program's global operator new and delete with counting versions
// over malloc. Each block carries the size asked for in a header in front of it
// (as wide as the block's alignment), so a release subtracts exactly what was
// added whatever malloc rounds up to. Relaxed atomics: sessions may run on
// threads of their own, and a reader joins them before it reads.
#include "support/counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace syncml::test::heap {
namespace {

std::atomic<std::size_t> g_inUse{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_largest{0};

void RaiseTo(std::atomic<std::size_t>& mark, std::size_t value) {
    std::size_t seen = mark.load(std::memory_order_relaxed);
    while (value > seen && !mark.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// The header in front of a block of the given alignment (0: the default one).
std::size_t HeaderFor(std::size_t align) {
    return align > alignof(std::max_align_t) ? align : alignof(std::max_align_t);
}

void* Take(std::size_t size, std::size_t align) noexcept {
    const std::size_t header = HeaderFor(align);
    if (size > static_cast<std::size_t>(-1) - 2 * header) return nullptr;
    void* block = align > alignof(std::max_align_t)
                      ? std::aligned_alloc(header, (size + header + header - 1) / header * header)
                      : std::malloc(size + header);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size;
    RaiseTo(g_peak, g_inUse.fetch_add(size, std::memory_order_relaxed) + size);
    RaiseTo(g_largest, size);
    return static_cast<unsigned char*>(block) + header;
}

void Give(void* p, std::size_t align) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<unsigned char*>(p) - HeaderFor(align);
    g_inUse.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

void* TakeOrThrow(std::size_t size, std::size_t align) {
    if (void* p = Take(size, align)) return p;
    throw std::bad_alloc();
}

std::size_t Align(std::align_val_t a) { return static_cast<std::size_t>(a); }

}  // namespace

std::size_t InUse() { return g_inUse.load(std::memory_order_relaxed); }
void ResetPeak() { g_peak.store(InUse(), std::memory_order_relaxed); }
std::size_t Peak() { return g_peak.load(std::memory_order_relaxed); }
void ResetLargest() { g_largest.store(0, std::memory_order_relaxed); }
std::size_t Largest() { return g_largest.load(std::memory_order_relaxed); }

}  // namespace syncml::test::heap

using syncml::test::heap::Align;
using syncml::test::heap::Give;
using syncml::test::heap::Take;
using syncml::test::heap::TakeOrThrow;

void* operator new(std::size_t n) { return TakeOrThrow(n, 0); }
void* operator new[](std::size_t n) { return TakeOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Take(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Take(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return TakeOrThrow(n, Align(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return TakeOrThrow(n, Align(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return Take(n, Align(a)); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return Take(n, Align(a)); }
void operator delete(void* p) noexcept { Give(p, 0); }
void operator delete[](void* p) noexcept { Give(p, 0); }
void operator delete(void* p, std::size_t) noexcept { Give(p, 0); }
void operator delete[](void* p, std::size_t) noexcept { Give(p, 0); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p, 0); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p, 0); }
void operator delete(void* p, std::align_val_t a) noexcept { Give(p, Align(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { Give(p, Align(a)); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { Give(p, Align(a)); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { Give(p, Align(a)); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept { Give(p, Align(a)); }
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept { Give(p, Align(a)); }
