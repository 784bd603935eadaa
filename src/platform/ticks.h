// Millisecond tick count and short sleeps (handles, temporary identifiers and
// tick anchors are made from the tick count).
#pragma once

#include <cstdint>

namespace syncml::platform {

// Milliseconds since an arbitrary fixed start (the system's boot), from a
// monotonic clock, wrapping as a signed 32-bit value: after about 24.8 days it
// turns negative, after about 49.7 days it passes zero again.
int32_t TickCount();

// Sleeps for at least the given number of milliseconds.
void SleepMilliseconds(int milliseconds);

}  // namespace syncml::platform
