// Tick count, handle arithmetic and the last handle handed out.
#include "store/handle_source.h"

#include <atomic>
#include <limits>

#include "platform/ticks.h"

namespace syncml::store {

namespace {

std::atomic<TickFunction> g_tick{nullptr};
std::atomic<int> g_lastHandle{0};
std::atomic<int> g_lastUidNumber{0};

}  // namespace

void SetTickFunctionForTesting(TickFunction tick) {
    g_tick.store(tick);
}

int32_t ReadTick() {
    const TickFunction tick = g_tick.load();
    return tick != nullptr ? tick() : platform::TickCount();
}

int HandleFromTick(int32_t tick) {
    const int handle = static_cast<int>(static_cast<uint32_t>(tick) & 0x7FFFFFFFu);
    return handle == 0 ? 1 : handle;
}

int NextHandle(int handle) {
    return handle >= std::numeric_limits<int>::max() || handle < 1 ? 1 : handle + 1;
}

int LastHandle() {
    return g_lastHandle.load();
}

void RememberHandle(int handle) {
    g_lastHandle.store(handle);
}

int LastUidNumber() {
    return g_lastUidNumber.load();
}

void RememberUidNumber(int number) {
    g_lastUidNumber.store(number);
}

int UidNumberFromTick(int32_t tick) {
    const int number = HandleFromTick(tick);
    const int last = LastUidNumber();
    constexpr int kWrapDistance = 1 << 30;
    if (number <= last && last - number < kWrapDistance) return NextHandle(last);
    return number;
}

}  // namespace syncml::store
