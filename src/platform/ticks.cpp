// Millisecond tick count from the monotonic clock.
#include "platform/ticks.h"

#include <chrono>
#include <thread>

namespace syncml::platform {

int32_t TickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    // Keep the low 32 bits and read them as signed, like a 32-bit tick counter.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

void SleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace syncml::platform
