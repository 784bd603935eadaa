// Handles and temporary uids made from the tick count: always positive and
// unique, whatever the tick count does (wrapped, zero, stuck).
#include "store/handle_source.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "store_probe.h"
#include "support/temp_home.h"

namespace syncml::test {
namespace {

TEST(HandleSource, TicksBecomePositiveHandles) {
    const struct {
        int32_t tick;
        int handle;
    } cases[] = {
        {1, 1}, {12345, 12345}, {INT_MAX, INT_MAX}, {0, 1}, {-1, INT_MAX}, {INT_MIN, 1}, {INT_MIN + 5, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(store::HandleFromTick(c.tick), c.handle) << c.tick;
    EXPECT_EQ(store::NextHandle(1), 2);
    EXPECT_EQ(store::NextHandle(INT_MAX), 1);
}

// A wrapped, zero or stuck tick count still gives handles > 0, unique, and a
// file that loads again.
TEST(HandleSource, WrappedAndStuckTicksGiveUsableHandles) {
    const std::vector<int32_t> scripts[] = {
        {INT_MIN, -1, 0, -1000, INT_MAX, 0},
        {0},           // stuck at zero
        {-42},         // stuck negative
        {7, 7, 7, 8},  // several items within one tick
    };
    for (const auto& script : scripts) {
        TempHome home;
        TickScript ticks(script);
        StoreProbe store;
        ticks.On(store);
        std::set<int> seen;
        for (int i = 0; i < 40; ++i) {
            const CxString uid = Numbered("u", i);
            const int handle = store.AddItem("d", 1, &uid);
            ASSERT_GT(handle, 0);
            ASSERT_TRUE(seen.insert(handle).second) << "duplicate handle " << handle;
            store.CompleteAdd(handle);
        }
        const int free = store.GetUniqueHandle();
        EXPECT_GT(free, 0);
        EXPECT_EQ(seen.count(free), 0u);
        store.UpdateAnchor("a");
        ASSERT_EQ(store.Save(), 1);
        StoreProbe loaded;
        EXPECT_EQ(loaded.Load(), 1);
        EXPECT_EQ(loaded.GetItemCount(), 40);
    }
}

TEST(HandleSource, NewHandlesAvoidBackupAndRemovedItems) {
    TickScript ticks({500});
    StoreProbe store;
    ticks.On(store);
    auto saved = std::make_unique<SSyncML_CT_Item>();
    saved->handle = 500;
    saved->uid = "old";
    store.backup().Append(std::move(saved));
    const int a = store.AddItem("d", 1);
    EXPECT_NE(a, 500);
    store.DeleteItem(a);
    store.CompleteDelete(a);
    const int b = store.AddItem("d", 1);
    EXPECT_NE(b, 500);
    EXPECT_NE(b, a);
    EXPECT_EQ(store.IsSuccessDelete(a), 1);
}

TEST(HandleSource, TemporaryUidsArePositiveAndUnique) {
    TickScript ticks({-5, -5, -5, -5});
    StoreProbe store;
    ticks.On(store);
    const int a = store.AddItem("d", 1);
    const int b = store.AddItem("d", 1);
    const CxString ua = store._FindEntry(a)->uid;
    const CxString ub = store._FindEntry(b)->uid;
    EXPECT_EQ(ua.size(), 10u);  // 2147483643 as "%08d"
    EXPECT_EQ(ua.find('-'), std::string::npos);
    EXPECT_NE(ua, ub);
    StoreProbe small;
    TickScript low({3});
    low.On(small);
    EXPECT_EQ(small._MakeNewUID(0), "00000003");
}

// Uids made within one tick continue after the last one instead of waiting for
// the tick to move; a later tick is used as it is.
TEST(HandleSource, TemporaryUidsWithinOneTickAreConsecutive) {
    // Each AddItem reads the tick twice: once for its handle, once for its uid.
    TickScript ticks({7000, 7000, 7000, 7000, 7000, 7000, 9000, 9000});
    StoreProbe store;
    ticks.On(store);
    std::vector<CxString> uids;
    for (int i = 0; i < 4; ++i) uids.push_back(store._FindEntry(store.AddItem("d", 1))->uid);
    EXPECT_EQ(uids, (std::vector<CxString>{"00007000", "00007001", "00007002", "00009000"}));
}

}  // namespace
}  // namespace syncml::test
