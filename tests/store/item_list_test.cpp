// The indexed item list against a plain vector model: every lookup, position
// and count must match what a linear walk of the list gives.
#include "syncml/store_item_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Model {
    std::vector<SSyncML_CT_Item*> order;

    SSyncML_CT_Item* FirstWith(auto pred) const {
        auto it = std::find_if(order.begin(), order.end(), [&](SSyncML_CT_Item* i) { return pred(*i); });
        return it == order.end() ? nullptr : *it;
    }
};

// The empty uid is in the pool so the checks can show that a lookup by empty uid finds nothing
// even when items carry one, and drawing from six uids makes many items share a uid.
const CxString kUids[] = {"", "a", "b", "c", "0001", "long uid that does not fit in place"};
// Both random tests index this table as rng() % 6 or rng() % 3, so its order decides which states
// each test can reach.
const SYNCML_CT_ITEM_STATUS kStates[] = {SYNCML_CT_ITEM_SYNCED,     SYNCML_CT_ITEM_PRE_ADD,
                                         SYNCML_CT_ITEM_PRE_MODIFY, SYNCML_CT_ITEM_PRE_DELETE,
                                         SYNCML_CT_ITEM_MORE_DATA,  SYNCML_CT_ITEM_RESTORED};

// Compares every kind of query against the model: count, emptiness, positions, lookups by handle
// and uid, and the per-state counts and positions. The random positions draw from the caller's
// rng, so a call changes the operations the test makes afterwards.
void ExpectSame(const CSyncMLItemList& list, const Model& model, std::mt19937& rng) {
    ASSERT_EQ(list.GetCount(), static_cast<int>(model.order.size()));
    ASSERT_EQ(list.IsEmpty(), model.order.empty());
    // Forward, backward and random positions.
    for (std::size_t i = 0; i < model.order.size(); ++i) ASSERT_EQ(list.GetAt(static_cast<int>(i)), model.order[i]);
    // Descending order as well, so GetAt must give the right item whatever position was asked
    // before.
    for (std::size_t i = model.order.size(); i-- > 0;) ASSERT_EQ(list.GetAt(static_cast<int>(i)), model.order[i]);
    for (int n = 0; n < 10 && !model.order.empty(); ++n) {
        const std::size_t i = rng() % model.order.size();
        ASSERT_EQ(list.GetAt(static_cast<int>(i)), model.order[i]);
    }
    // Indexes just outside the list, -1 and the count, must give nullptr.
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(list.GetCount()), nullptr);

    // Handles 0 to 8 cover every handle the random test gives (1 to 8) plus 0, which no item has.
    for (int handle = 0; handle <= 8; ++handle) {
        ASSERT_EQ(list.FindByHandle(handle), model.FirstWith([&](const auto& i) { return i.handle == handle; }));
    }
    for (const CxString& uid : kUids) {
        ASSERT_EQ(list.FindByUid(uid),
                  model.FirstWith([&](const auto& i) { return !uid.empty() && i.uid == uid; }));
        for (auto state : kStates) {
            ASSERT_EQ(list.FindByUidInState(uid, state), model.FirstWith([&](const auto& i) {
                return !uid.empty() && i.uid == uid && i.status == state;
            }));
        }
    }
    for (auto state : kStates) {
        std::vector<SSyncML_CT_Item*> inState;
        for (auto* item : model.order) {
            if (item->status == state) inState.push_back(item);
        }
        ASSERT_EQ(list.CountInState(state), static_cast<int>(inState.size()));
        // The k-th item in a state is counted in list order, and the index one past the last such
        // item must give nullptr.
        for (std::size_t k = 0; k < inState.size(); ++k) ASSERT_EQ(list.GetInState(state, static_cast<int>(k)), inState[k]);
        ASSERT_EQ(list.GetInState(state, static_cast<int>(inState.size())), nullptr);
        if (!inState.empty()) {
            ASSERT_EQ(list.GetInState(state, 0), inState[0]);  // back to the start
        }
    }
}

TEST(ItemList, MatchesALinearModelUnderRandomChanges) {
    std::mt19937 rng(12345);
    CSyncMLItemList list;
    Model model;
    for (int step = 0; step < 3000; ++step) {
        // With op from 0 to 9: 0 to 3 append, 4 and 5 remove, 6 and 7 set a uid, 8 sets a status,
        // and 9 sets a status too except on every 50th step, where it removes all unsynced items.
        const int op = static_cast<int>(rng() % 10);
        // An empty model always appends, so the other branches always have an item to pick.
        if (op < 4 || model.order.empty()) {
            auto item = std::make_unique<SSyncML_CT_Item>();
            item->handle = static_cast<int>(rng() % 8) + 1;
            item->uid = kUids[rng() % 6];
            item->status = kStates[rng() % 6];
            // Append keeps ownership and returns the stored pointer, which is what the model
            // records.
            model.order.push_back(list.Append(std::move(item)));
        } else {
            const std::size_t at = rng() % model.order.size();
            SSyncML_CT_Item* item = model.order[at];
            if (op < 6) {
                // Remove hands ownership back; owned is destroyed at the end of this branch, so
                // the model entry must go too or later checks would compare a freed pointer.
                auto owned = list.Remove(item);
                ASSERT_EQ(owned.get(), item);
                model.order.erase(model.order.begin() + static_cast<long>(at));
            } else if (op < 8) {
                ASSERT_TRUE(list.SetUid(item, kUids[rng() % 6]));
            } else if (op < 9 || step % 50 != 0) {
                ASSERT_TRUE(list.SetStatus(item, kStates[rng() % 6]));
            } else {
                const int before = list.GetCount();
                // erase_if keeps the survivors in their order, the same order the list must keep.
                std::erase_if(model.order, [](auto* i) { return i->status != SYNCML_CT_ITEM_SYNCED; });
                const int removed = list.RemoveAllNotInState(SYNCML_CT_ITEM_SYNCED);
                // The return value is the number removed, so count before minus removed must equal
                // the model's survivors.
                ASSERT_EQ(before - removed, static_cast<int>(model.order.size()));
            }
        }
        if (step % 7 == 0) {
            ExpectSame(list, model, rng);
        }
    }
    ExpectSame(list, model, rng);

    // A copy is deep and indexed the same way.
    CSyncMLItemList copy(list);
    ASSERT_EQ(copy.GetCount(), list.GetCount());
    for (int i = 0; i < copy.GetCount(); ++i) {
        // Different addresses with equal contents show the copy made its own items.
        EXPECT_NE(copy.GetAt(i), list.GetAt(i));
        EXPECT_EQ(copy.GetAt(i)->uid, list.GetAt(i)->uid);
        EXPECT_EQ(copy.GetAt(i)->status, list.GetAt(i)->status);
    }
    if (copy.GetCount() > 0) {
        // The copy's handle index must point at the copy's items, not the source's.
        EXPECT_EQ(copy.FindByHandle(copy.GetAt(0)->handle), copy.GetAt(0));
    }
}

// The indexes grow, shrink and reuse places: thousands of keys, handles in
// runs and handles or uids that differ only in their last bits or character
// (which the indexes keep side by side), against first-in-order lookups of the
// model.
TEST(ItemList, IndexesMatchTheModelWithThousandsOfKeys) {
    std::mt19937 rng(777);
    CSyncMLItemList list;
    list.Reserve(64);  // a hint far too small: the indexes must grow
    Model model;
    int nextRun = 1;
    // Three kinds of handle: a run counter; (rng() % 600) * 8 + rng() % 8 + 1, which gives 1 to
    // 4800 in groups of eight that share all but the low three bits; and random values up to
    // 1000000.
    auto newHandle = [&] {
        switch (rng() % 3) {
            case 0: return nextRun++;                                     // consecutive handles
            case 1: return static_cast<int>((rng() % 600) * 8 + rng() % 8) + 1;  // equal but for the low bits
            default: return static_cast<int>(rng() % 1000000) + 1;
        }
    };
    auto newUid = [&] {
        // 700 prefixes times 8 last letters give 5600 distinct uids, so duplicates among thousands
        // of items are common.
        std::string uid = "uid-" + std::to_string(rng() % 700);
        uid += static_cast<char>('a' + rng() % 8);  // equal but for the last character
        return uid;
    };
    auto check = [&] {
        ASSERT_EQ(list.GetCount(), static_cast<int>(model.order.size()));
        // try_emplace keeps only the first item per key, which is the first-in-order answer the
        // list must give.
        std::unordered_map<int, SSyncML_CT_Item*> firstByHandle;
        std::unordered_map<std::string, SSyncML_CT_Item*> firstByUid;
        for (auto* item : model.order) {
            firstByHandle.try_emplace(item->handle, item);
            if (!item->uid.empty()) firstByUid.try_emplace(item->uid, item);
        }
        for (const auto& [handle, item] : firstByHandle) ASSERT_EQ(list.FindByHandle(handle), item) << handle;
        for (const auto& [uid, item] : firstByUid) ASSERT_EQ(list.FindByUid(uid), item) << uid;
        // These draws use rng and may advance nextRun, so each check changes the steps that follow
        // it.
        for (int n = 0; n < 200; ++n) {  // keys that may be absent
            const int handle = newHandle();
            const auto found = firstByHandle.find(handle);
            ASSERT_EQ(list.FindByHandle(handle), found == firstByHandle.end() ? nullptr : found->second) << handle;
            const std::string uid = newUid();
            const auto byUid = firstByUid.find(uid);
            ASSERT_EQ(list.FindByUid(uid), byUid == firstByUid.end() ? nullptr : byUid->second) << uid;
        }
        std::vector<SSyncML_CT_Item*> pending;
        for (auto* item : model.order) {
            if (item->status == SYNCML_CT_ITEM_PRE_ADD) pending.push_back(item);
        }
        ASSERT_EQ(list.CountInState(SYNCML_CT_ITEM_PRE_ADD), static_cast<int>(pending.size()));
        for (std::size_t k = 0; k < pending.size(); ++k) {
            ASSERT_EQ(list.GetInState(SYNCML_CT_ITEM_PRE_ADD, static_cast<int>(k)), pending[k]);
        }
    };
    // Grow takes 11 of 20 ops before step 20000 and 6 after; the rest split into removal (ops up
    // to 14), SetUid (15 and 16) and SetStatus (17 to 19).
    for (int step = 0; step < 40000; ++step) {
        if (step % 2000 == 0) check();
        const int op = static_cast<int>(rng() % 20);
        // Mostly growing for the first half, mostly shrinking in the second.
        const bool grow = step < 20000 ? op < 11 : op < 6;
        if (grow || model.order.empty()) {
            auto item = std::make_unique<SSyncML_CT_Item>();
            item->handle = newHandle();
            // One item in four keeps an empty uid and so must never be found by uid.
            if (rng() % 4 != 0) item->uid = newUid();
            // Only the first three states are drawn here: synced, pending add and pending modify.
            item->status = kStates[rng() % 3];
            model.order.push_back(list.Append(std::move(item)));
            continue;
        }
        const std::size_t at = rng() % model.order.size();
        SSyncML_CT_Item* item = model.order[at];
        if (op < 15) {
            ASSERT_EQ(list.Remove(item).get(), item);
            model.order.erase(model.order.begin() + static_cast<long>(at));
        } else if (op < 17) {
            ASSERT_TRUE(list.SetUid(item, newUid()));
        } else {
            ASSERT_TRUE(list.SetStatus(item, kStates[rng() % 3]));
        }
    }
    check();
    list.RemoveAll();
    model.order.clear();
    // After RemoveAll every lookup, including the absent-key probes, must give nullptr.
    check();
}

TEST(ItemList, ForeignItemsAreRefused) {
    CSyncMLItemList list;
    CSyncMLItemList other;
    SSyncML_CT_Item* mine = list.Append(std::make_unique<SSyncML_CT_Item>());
    SSyncML_CT_Item stranger;
    // Removing through a list that does not own the item refuses, and the item stays in its own
    // list, as the count of one below shows.
    EXPECT_EQ(other.Remove(mine), nullptr);
    EXPECT_FALSE(other.SetStatus(mine, SYNCML_CT_ITEM_PRE_ADD));
    EXPECT_FALSE(list.SetUid(&stranger, "x"));
    // Append of nullptr adds nothing and returns nullptr.
    EXPECT_EQ(list.Append(nullptr), nullptr);
    // The refused SetStatus left mine in the synced state it had when appended.
    EXPECT_EQ(list.CountInState(SYNCML_CT_ITEM_SYNCED), 1);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(ItemList, MovedFromListIsEmptyAndUsable) {
    CSyncMLItemList list;
    auto item = std::make_unique<SSyncML_CT_Item>();
    item->uid = kUids[1];
    list.Append(std::move(item));
    CSyncMLItemList moved(std::move(list));
    EXPECT_EQ(moved.GetCount(), 1);
    EXPECT_EQ(list.GetCount(), 0);  // NOLINT(bugprone-use-after-move): documented state
    // The moved-from list's uid index is emptied along with its items, and it still accepts
    // appends.
    EXPECT_EQ(list.FindByUid(kUids[1]), nullptr);
    list.Append(std::make_unique<SSyncML_CT_Item>());
    EXPECT_EQ(list.GetCount(), 1);
}

}  // namespace
