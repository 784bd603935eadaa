// A counting allocator for the session benchmarks: linking heap_meter.cpp replaces the global
// operator new/delete of the program with versions that keep the bytes in use and their high
// water mark (as malloc_usable_size reports them), so a benchmark can tell how much heap a
// session needed beyond what was live when it began.
#pragma once

#include <cstddef>

namespace syncml::bench {

// Bytes currently held through operator new.
std::size_t HeapInUse();
// Restarts the high water mark at the bytes currently in use.
void ResetHeapPeak();
// The highest HeapInUse() since the last reset.
std::size_t HeapPeak();

}  // namespace syncml::bench
