// Handle arithmetic and the start of temporary uid numbers.
#include "store/handle_source.h"

#include <limits>

namespace syncml::store {

int HandleFromTick(int32_t tick) {
    // A tick of -5 (0xFFFFFFFB) becomes 0x7FFFFFFB; ticks 0 and INT32_MIN both mask to 0.
    const int handle = static_cast<int>(static_cast<uint32_t>(tick) & 0x7FFFFFFFu);
    return handle == 0 ? 1 : handle;
}

int NextHandle(int handle) {
    return handle >= std::numeric_limits<int>::max() || handle < 1 ? 1 : handle + 1;
}

int UidNumberFromTick(int32_t tick, int last) {
    const int number = HandleFromTick(tick);
    constexpr int kWrapDistance = 1 << 30;
    // Last 500 and tick 500 give 501; last 2147483000 and tick 3 are more than 2^30 apart, so 3
    // stands.
    if (number <= last && last - number < kWrapDistance) return NextHandle(last);
    return number;
}

}  // namespace syncml::store
