// The counting allocator: what every form of operator new adds is taken off
// again by its delete, the high water mark and the largest block follow, and
// an aligned block keeps its alignment. A program of its own, like every
// program that links the allocator.
#include "support/counting_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace syncml::test {
namespace {

bool AlignedTo(const void* p, std::size_t align) { return reinterpret_cast<std::uintptr_t>(p) % align == 0; }

TEST(CountingAllocator, EveryFormCountsTheBytesAskedForUntilReleased) {
    const std::size_t base = heap::InUse();
    void* plain = ::operator new(100);
    void* array = ::operator new[](7);
    void* quiet = ::operator new(5, std::nothrow);
    void* aligned = ::operator new(33, std::align_val_t{64});
    void* alignedArray = ::operator new[](1, std::align_val_t{256}, std::nothrow);
    void* empty = ::operator new(0);
    EXPECT_EQ(heap::InUse(), base + 100 + 7 + 5 + 33 + 1);
    EXPECT_TRUE(AlignedTo(plain, alignof(std::max_align_t)));
    EXPECT_TRUE(AlignedTo(aligned, 64));
    EXPECT_TRUE(AlignedTo(alignedArray, 256));
    EXPECT_NE(empty, nullptr);

    ::operator delete(plain);
    ::operator delete[](array);
    ::operator delete(quiet, std::nothrow);
    ::operator delete(aligned, std::align_val_t{64});
    ::operator delete[](alignedArray, std::align_val_t{256}, std::nothrow);
    ::operator delete(empty);
    EXPECT_EQ(heap::InUse(), base);
}

TEST(CountingAllocator, PeakAndLargestFollowTheBlocks) {
    const std::size_t base = heap::InUse();
    heap::ResetPeak();
    EXPECT_EQ(heap::Peak(), base);
    AllocationTracker tracker;
    EXPECT_EQ(tracker.Largest(), 0u);

    void* a = ::operator new(3000);
    void* b = ::operator new(1000);
    ::operator delete(a);
    void* c = ::operator new(500);
    EXPECT_EQ(heap::Peak(), base + 4000);  // a and b at once, not a + b + c
    EXPECT_EQ(tracker.Largest(), 3000u);
    ::operator delete(b);
    ::operator delete(c);

    heap::ResetPeak();
    EXPECT_EQ(heap::Peak(), base);
    AllocationTracker again;
    EXPECT_EQ(again.Largest(), 0u);  // a new tracker forgets the earlier blocks
}

TEST(CountingAllocator, AnImpossibleSizeFailsAsOperatorNewMust) {
    const std::size_t base = heap::InUse();
    volatile std::size_t huge = static_cast<std::size_t>(-8);  // unknown to the compiler
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    void* p = nullptr;
    EXPECT_THROW(p = ::operator new(huge), std::bad_alloc);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(heap::InUse(), base);
}

}  // namespace
}  // namespace syncml::test
