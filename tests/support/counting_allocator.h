// The counting allocator of the test and benchmark programs that measure heap
// use. Linking counting_allocator.cpp into a program replaces its global
// operator new and delete (every form) with versions over malloc that count
// the bytes asked for; a program links it at most once, and only programs that
// measure do, since the counts are the whole program's.
#pragma once

#include <cstddef>

namespace syncml::test::heap {

// Bytes asked for through operator new and not yet given back.
std::size_t InUse();
// Restarts the high water mark at the bytes in use now.
void ResetPeak();
// The highest InUse() since the last ResetPeak() (or the start).
std::size_t Peak();
// Restarts the largest single block at zero.
void ResetLargest();
// The largest single block asked for since the last ResetLargest().
std::size_t Largest();

}  // namespace syncml::test::heap

namespace syncml::test {

// Watches the size of every block the program asks for while it lives, so a
// test can prove that a parser never asked for a length it was only told.
class AllocationTracker {
public:
    AllocationTracker() { heap::ResetLargest(); }
    AllocationTracker(const AllocationTracker&) = delete;
    AllocationTracker& operator=(const AllocationTracker&) = delete;

    // The largest single block asked for since construction.
    std::size_t Largest() const { return heap::Largest(); }
};

}  // namespace syncml::test
