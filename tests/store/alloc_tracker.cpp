// Replaces the global operator new of the test program to record block sizes.
#include "alloc_tracker.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Shared by the replaced operator new and every AllocationTracker. Atomics let allocations on any
// thread read them.
std::atomic<bool> g_tracking{false};
std::atomic<std::size_t> g_largest{0};
}  // namespace

void* operator new(std::size_t size) {
    if (g_tracking.load() && size > g_largest.load()) g_largest.store(size);
    // A zero-size request is given 1 byte, so every call returns a distinct non-null block. A
    // malloc failure throws std::bad_alloc.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace syncml::test {

// The maximum is reset before tracking is turned on, so Largest covers only blocks allocated since
// this tracker was made.
AllocationTracker::AllocationTracker() {
    g_largest.store(0);
    g_tracking.store(true);
}

AllocationTracker::~AllocationTracker() {
    g_tracking.store(false);
}

std::size_t AllocationTracker::Largest() const {
    return g_largest.load();
}

}  // namespace syncml::test
