#include "platform/ticks.h"

#include <gtest/gtest.h>

namespace syncml::platform {
namespace {

TEST(Ticks, SleepAdvancesTheTickCount) {
    const int32_t before = TickCount();
    SleepMilliseconds(2);
    // Unsigned difference, so that a wrap between the two reads still counts forward.
    const uint32_t elapsed = static_cast<uint32_t>(TickCount()) - static_cast<uint32_t>(before);
    EXPECT_GE(elapsed, 2u);
    EXPECT_LT(elapsed, 10000u);
}

}  // namespace
}  // namespace syncml::platform
