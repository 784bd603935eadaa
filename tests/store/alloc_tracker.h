// Watches the size of every block the test program allocates while a tracker
// is alive, so a test can prove a parser never asked for a length it was only told.
#pragma once

#include <cstddef>

namespace syncml::test {

class AllocationTracker {
public:
    AllocationTracker();
    ~AllocationTracker();
    AllocationTracker(const AllocationTracker&) = delete;
    AllocationTracker& operator=(const AllocationTracker&) = delete;

    // The largest single block asked for since construction.
    std::size_t Largest() const;
};

}  // namespace syncml::test
