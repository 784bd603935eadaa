// Replaces the global operator new/delete with counting versions over malloc/free.
#include "heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace syncml::bench {
namespace {

// Bytes are counted as malloc_usable_size reports them, not as requested, so a 10-byte request
// adds the whole usable block. Relaxed ordering is enough because only the totals are read, never
// used to order other memory.
std::atomic<std::size_t> g_inUse{0};
std::atomic<std::size_t> g_peak{0};

// A zero-byte request becomes 1 byte because operator new must return a distinct non-null pointer.
// Alignments above max_align_t go to aligned_alloc, whose size must be a multiple of the
// alignment: size 100 with align 64 rounds to 128. The align 0 passed by the plain forms always
// takes malloc.
void* Take(std::size_t size, std::size_t align) {
    if (size == 0) size = 1;
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                : std::malloc(size);
    if (p == nullptr) return nullptr;
    // fetch_add returns the total before this block, so adding the block's size again gives the
    // total after it.
    const std::size_t now = g_inUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) +
                            malloc_usable_size(p);
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // The peak is raised only while the new total is higher. On failure compare_exchange_weak
    // reloads peak, so the loop also ends once another thread has stored a value at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}

void Give(void* p) {
    if (p == nullptr) return;
    // The same usable size is subtracted as Take added, so the counts balance whatever size
    // argument a sized delete was given.
    g_inUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

void* TakeOrThrow(std::size_t size, std::size_t align) {
    void* p = Take(size, align);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

std::size_t HeapInUse() { return g_inUse.load(std::memory_order_relaxed); }
// The peak restarts at the current use, not at zero, so HeapPeak minus the use at the reset is
// what was allocated since then.
void ResetHeapPeak() { g_peak.store(HeapInUse(), std::memory_order_relaxed); }
std::size_t HeapPeak() { return g_peak.load(std::memory_order_relaxed); }

}  // namespace syncml::bench

using syncml::bench::Give;
using syncml::bench::Take;
using syncml::bench::TakeOrThrow;

void* operator new(std::size_t n) { return TakeOrThrow(n, 0); }
void* operator new[](std::size_t n) { return TakeOrThrow(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Take(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Take(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return TakeOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return TakeOrThrow(n, static_cast<std::size_t>(a)); }
// Every delete form ignores size and alignment. free also releases blocks from aligned_alloc, so
// one path serves all of them.
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, std::size_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t) noexcept { Give(p); }
void operator delete(void* p, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Give(p); }
