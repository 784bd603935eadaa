// Creating, changing, completing and undoing items: the state table, chunked
// adds and replaces, recovery from the backup list, completions and RollBack.
#include <gtest/gtest.h>

#include <cstring>

#include "store_probe.h"

namespace syncml::test {
namespace {

constexpr int kRemoved = 0;  // expected "state" of an item that left m_itemList
// Every uid-based event addresses the single item through this uid.
const CxString kUid = "item";

// A store holding one item with uid kUid and data "abc\0" in the given state
// (state 6 comes from a backup item with data "backup" and parent "bp").
int MakeItemInState(StoreProbe& store, SYNCML_CT_ITEM_STATUS state) {
    // A backup item with the same uid, placed before AddItem, is what makes AddItem give state 6
    // and take the backup's handle and data.
    if (state == SYNCML_CT_ITEM_RESTORED) {
        auto saved = std::make_unique<SSyncML_CT_Item>();
        saved->handle = 4242;
        saved->uid = kUid;
        saved->data = {'b', 'a', 'c', 'k', 'u', 'p'};
        saved->dataLength = 6;
        saved->parentUid = "bp";
        store.backup().Append(std::move(saved));
    }
    const bool more = state == SYNCML_CT_ITEM_MORE_DATA;
    // A length of 4 includes the terminator of "abc".
    const int handle = store.AddItem("abc", 4, &kUid, more, "parent");
    // States 1, 3 and 4 start from a completed add; states 2 and 5 are left as AddItem gives them.
    if (state == SYNCML_CT_ITEM_SYNCED || state == SYNCML_CT_ITEM_PRE_MODIFY || state == SYNCML_CT_ITEM_PRE_DELETE) {
        store.CompleteAdd(handle);
    }
    if (state == SYNCML_CT_ITEM_PRE_MODIFY) store.ModifyItem(handle, CxString("abc", 4));
    if (state == SYNCML_CT_ITEM_PRE_DELETE) store.DeleteItem(handle);
    return handle;
}

// One row of the state table, with the states as their numbers 1 to 6 and kRemoved as 0.
struct Event {
    const char* name;
    // A plain function pointer, so each row's lambda must capture nothing.
    int (*apply)(StoreProbe& store, int handle);
    // Expected result and resulting state, for an item in state 1..6.
    int result[6];
    // Both arrays are indexed by starting state minus one; a result of -2 stands for the item's
    // own handle, which is 4242 from state 6.
    int state[6];
};

// E.g. CompleteAdd from state 2 gives 1 and ends synced, from state 3 gives 0 and stays 3; a
// chunked ModifyItem leads to state 5 except from state 6, which goes to 3.
const Event kEvents[] = {
    {"ModifyItem by uid", [](StoreProbe& s, int) { return s.ModifyItem(kUid, "xy", 3, false); },
     {-2, -2, -2, -2, -2, -2}, {3, 3, 3, 3, 3, 3}},
    {"ModifyItem by uid, more data", [](StoreProbe& s, int) { return s.ModifyItem(kUid, "xy", 3, true); },
     {-2, -2, -2, -2, -2, -2}, {5, 5, 5, 5, 5, 3}},
    {"ModifyItem by handle", [](StoreProbe& s, int h) { return s.ModifyItem(h, CxString("new")); },
     {1, 1, 1, 1, 1, 1}, {3, 3, 3, 3, 3, 3}},
    {"DeleteItem by handle", [](StoreProbe& s, int h) { return s.DeleteItem(h); },
     {1, 1, 1, 1, 1, 1}, {4, 4, 4, 4, 4, 4}},
    {"DeleteItem by uid", [](StoreProbe& s, int) { return s.DeleteItem(kUid); },
     {-2, -2, -2, -2, -2, -2}, {4, 4, 4, 4, 4, 4}},
    {"CompleteAdd", [](StoreProbe& s, int h) { return s.CompleteAdd(h); },
     {0, 1, 0, 0, 0, 1}, {1, 1, 3, 4, 5, 1}},
    {"CompleteAdd by uid", [](StoreProbe& s, int) { return s.CompleteAdd(kUid); },
     {0, 1, 0, 0, 0, 1}, {1, 1, 3, 4, 5, 1}},
    {"CompleteModify", [](StoreProbe& s, int h) { return s.CompleteModify(h); },
     {0, 0, 1, 0, 0, 0}, {1, 2, 1, 4, 5, 6}},
    {"CompleteModify by uid", [](StoreProbe& s, int) { return s.CompleteModify(kUid); },
     {0, 0, 1, 0, 0, 0}, {1, 2, 1, 4, 5, 6}},
    {"CompleteDelete", [](StoreProbe& s, int h) { return s.CompleteDelete(h); },
     {0, 0, 0, 1, 0, 0}, {1, 2, 3, kRemoved, 5, 6}},
    {"CompleteDelete by uid", [](StoreProbe& s, int) { return s.CompleteDelete(kUid); },
     {0, 0, 0, 1, 0, 0}, {1, 2, 3, kRemoved, 5, 6}},
    {"MapUID", [](StoreProbe& s, int) { return s.MapUID(kUid, "phone-7"); },
     {1, 1, 1, 1, 1, 1}, {1, 1, 3, 4, 5, 6}},
    {"RollBack", [](StoreProbe& s, int) { return s.RollBack(); },
     {1, 1, 1, 1, 1, 1}, {1, kRemoved, kRemoved, kRemoved, kRemoved, kRemoved}},
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const Event& e, std::ostream* os) {
    *os << e.name;
}

class Transition : public testing::TestWithParam<Event> {};

// Each event runs from all six states, each in a fresh store.
TEST_P(Transition, FromEveryState) {
    const Event& event = GetParam();
    for (int from = 1; from <= 6; ++from) {
        SCOPED_TRACE(testing::Message() << "from state " << from);
        StoreProbe store;
        const int handle = MakeItemInState(store, static_cast<SYNCML_CT_ITEM_STATUS>(from));
        ASSERT_GT(handle, 0);
        ASSERT_EQ(store.items().GetAt(0)->status, from);
        // A nonzero offset lets the test see completions reset it to -1 and refusals leave it
        // alone.
        store.items().GetAt(0)->sendOffset = 2;  // as if a chunk had gone out
        // Traced: from state 6 with CompleteAdd, result[5] is 1 and state[5] is 1, so the restored
        // item ends synced.
        const int expected = event.result[from - 1] == -2 ? handle : event.result[from - 1];
        EXPECT_EQ(event.apply(store, handle), expected);
        const int to = event.state[from - 1];
        // A removed item leaves no items, and IsSuccessDelete reports 1 for its handle.
        if (to == kRemoved) {
            EXPECT_EQ(store.GetItemCount(), 0);
            EXPECT_EQ(store.IsSuccessDelete(handle), 1);
            continue;
        }
        ASSERT_EQ(store.GetItemCount(), 1);
        const SSyncML_CT_Item& item = *store.items().GetAt(0);
        EXPECT_EQ(item.status, to);
        // With a single item, the store counts as modified exactly when that item is not synced.
        EXPECT_EQ(store.IsModify(), to == 1 ? 0 : 1);
        EXPECT_EQ(store.GetNumberOfChanged(), to == 1 ? 0 : 1);
        // A successful completion forgets what was handed out.
        const bool completed = std::strncmp(event.name, "Complete", 8) == 0 && expected == 1;
        if (completed) {
            EXPECT_EQ(item.sendOffset, -1);
        } else if (expected == 0) {
            EXPECT_EQ(item.sendOffset, 2);  // untouched
        }
    }
}

// gtest names must be identifiers, so every non-alphanumeric character becomes '_': "ModifyItem by
// uid, more data" turns into "ModifyItem_by_uid__more_data".
INSTANTIATE_TEST_SUITE_P(Table, Transition, testing::ValuesIn(kEvents),
                         [](const testing::TestParamInfo<Event>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST(StoreChanges, AddItemRefusesEmptyData) {
    StoreProbe store;
    // Null data, a zero or negative length and an empty CxString are each refused with -1 and add
    // nothing.
    EXPECT_EQ(store.AddItem(nullptr, 4), -1);
    EXPECT_EQ(store.AddItem("abc", 0), -1);
    EXPECT_EQ(store.AddItem("abc", -3), -1);
    EXPECT_EQ(store.AddItem(CxString()), -1);
    EXPECT_EQ(store.GetItemCount(), 0);
}

TEST(StoreChanges, AddItemWithoutUidMakesATemporaryOne) {
    StoreProbe store;
    // Given a parent, the item keeps it; the second call, without one, leaves it empty.
    const int a = store.AddItem(CxString("vcard"), nullptr, false, "folder");
    const int b = store.AddItem(CxString("vcard"));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    const SSyncML_CT_Item& item = *store._FindEntry(a);
    EXPECT_EQ(item.status, SYNCML_CT_ITEM_PRE_ADD);
    EXPECT_EQ(DataOf(item), "vcard");  // no terminator added
    EXPECT_EQ(item.parentUid, "folder");
    // The temporary uid is made only of digits, at least 8 of them.
    EXPECT_GE(item.uid.size(), 8u);
    EXPECT_EQ(item.uid.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(item.uid, store._FindEntry(b)->uid);
    EXPECT_EQ(store._FindEntry(b)->parentUid, "");
}

TEST(StoreChanges, ChunkedAddKeepsEveryByte) {
    StoreProbe store;
    const CxString uid = "big";
    // Chunks of an add are appended whole: 4 + 4 bytes give 8, keeping both terminators, unlike
    // the replace below.
    const int first = store.AddItem("abc", 4, &uid, true, nullptr);
    EXPECT_EQ(store._FindEntry(first)->status, SYNCML_CT_ITEM_MORE_DATA);
    EXPECT_EQ(store.AddItem("def", 4, &uid, false, nullptr), first);
    ASSERT_EQ(store.GetItemCount(), 1);
    const SSyncML_CT_Item& item = *store._FindEntry(first);
    EXPECT_EQ(item.status, SYNCML_CT_ITEM_PRE_ADD);
    EXPECT_EQ(DataOf(item), std::string("abc\0def\0", 8));
    EXPECT_EQ(item.dataLength, 8);

    // The same uid once more, no longer arriving in chunks: a second item.
    const int second = store.AddItem("ghi", 3, &uid);
    EXPECT_NE(second, first);
    EXPECT_EQ(store.GetItemCount(), 2);
    EXPECT_EQ(store._FindEntry(uid), &item);  // lookups take the first
}

TEST(StoreChanges, ChunkedReplaceWritesOverTheTerminator) {
    StoreProbe store;
    const CxString uid = "item";
    const int handle = store.AddItem("old", 3, &uid);
    store.CompleteAdd(handle);
    // Each replace chunk after the first starts on the previous chunk's last byte: "abc\0" then
    // "def\0" from index 3 give "abcdef\0", 7 bytes.
    EXPECT_EQ(store.ModifyItem(uid, "abc", 4, true), handle);
    EXPECT_EQ(store.ModifyItem(uid, "def", 4, false), handle);
    const SSyncML_CT_Item& item = *store._FindEntry(handle);
    EXPECT_EQ(item.status, SYNCML_CT_ITEM_PRE_MODIFY);
    EXPECT_EQ(DataOf(item), std::string("abcdef\0", 7));

    // While more data is announced, each chunk again replaces the last byte.
    store.ModifyItem(uid, "12", 3, true);
    // Traced: "12\0", then "34\0" from index 2, then "56\0" from index 4 give "123456\0".
    store.ModifyItem(uid, "34", 3, true);
    store.ModifyItem(uid, "56", 3, false);
    EXPECT_EQ(DataOf(item), std::string("123456\0", 7));
}

TEST(StoreChanges, ModifyItemRefusals) {
    StoreProbe store;
    // An unknown or empty uid is refused with -1, but an unknown handle gives 0.
    EXPECT_EQ(store.ModifyItem(CxString("nobody"), "x", 1, false), -1);
    EXPECT_EQ(store.ModifyItem(CxString(""), "x", 1, false), -1);
    EXPECT_EQ(store.ModifyItem(12345, CxString("x")), 0);
    const CxString uid = "u";
    const int handle = store.AddItem("abc", 3, &uid);
    // Null data with a positive length, or a negative length, is refused and leaves the data and
    // the pending-add state unchanged.
    EXPECT_EQ(store.ModifyItem(uid, nullptr, 5, false), -1);
    EXPECT_EQ(store.ModifyItem(uid, "abc", -1, false), -1);
    EXPECT_EQ(DataOf(*store._FindEntry(handle)), "abc");
    EXPECT_EQ(store._FindEntry(handle)->status, SYNCML_CT_ITEM_PRE_ADD);
    // An empty replace empties the data.
    EXPECT_EQ(store.ModifyItem(uid, nullptr, 0, false), handle);
    EXPECT_EQ(store._FindEntry(handle)->dataLength, 0);
    // As with ModifyItem, an unknown handle gives 0 and an unknown or empty uid gives -1.
    EXPECT_EQ(store.DeleteItem(999), 0);
    EXPECT_EQ(store.DeleteItem(CxString("nobody")), -1);
    EXPECT_EQ(store.DeleteItem(CxString()), -1);
}

TEST(StoreChanges, RestoreFromTheBackupList) {
    StoreProbe store;
    const int handle = MakeItemInState(store, SYNCML_CT_ITEM_RESTORED);
    // The handle comes from the backup item, not from the tick count.
    EXPECT_EQ(handle, 4242);
    const SSyncML_CT_Item& item = *store._FindEntry(handle);
    EXPECT_EQ(item.status, SYNCML_CT_ITEM_RESTORED);
    EXPECT_EQ(DataOf(item), "backup");  // the phone's bytes are not used
    EXPECT_EQ(item.parentUid, "bp");
    // Completing the add of a restored item makes it synced.
    EXPECT_EQ(store.CompleteAdd(handle, &kUid), 1);
    EXPECT_EQ(item.status, SYNCML_CT_ITEM_SYNCED);

    // A backup item without data gives only its handle.
    StoreProbe bare;
    auto saved = std::make_unique<SSyncML_CT_Item>();
    saved->handle = 77;
    saved->uid = "empty";
    bare.backup().Append(std::move(saved));
    const CxString uid = "empty";
    // A backup item with no data lends only its handle: the state is a plain pending add, and data
    // and parent come from this call.
    EXPECT_EQ(bare.AddItem("fresh", 5, &uid, false, "new parent"), 77);
    EXPECT_EQ(bare._FindEntry(77)->status, SYNCML_CT_ITEM_PRE_ADD);
    EXPECT_EQ(DataOf(*bare._FindEntry(77)), "fresh");
    EXPECT_EQ(bare._FindEntry(77)->parentUid, "new parent");
}

TEST(StoreChanges, CompletionsAndMapping) {
    StoreProbe store;
    const int handle = store.AddItem(CxString("card"));
    const CxString temp = store._FindEntry(handle)->uid;
    EXPECT_EQ(store.IsSuccessAdd(handle), 0);
    EXPECT_EQ(store.CompleteModify(handle), 0);  // not a pending replace
    EXPECT_EQ(store._FindEntry(handle)->status, SYNCML_CT_ITEM_PRE_ADD);

    // The phone's Map gives the item its own identifier.
    EXPECT_EQ(store.MapUID(CxString("unknown"), CxString("x")), 0);
    // Mapping replaces the temporary uid, counts as a successful add, and leaves the old uid
    // unfindable.
    EXPECT_EQ(store.MapUID(temp, CxString("phone-1")), 1);
    EXPECT_EQ(store.IsSuccessAdd(handle), 1);
    EXPECT_EQ(store._FindEntry(CxString("phone-1"))->handle, handle);
    EXPECT_EQ(store._FindEntry(temp), nullptr);

    // CompleteAdd with a new uid.
    const int other = store.AddItem(CxString("card 2"));
    const CxString phone2 = "phone-2";
    // CompleteAdd given a uid renames the item as it completes it; an unknown handle gives 0.
    EXPECT_EQ(store.CompleteAdd(other, &phone2), 1);
    EXPECT_EQ(store._FindEntry(other)->uid, "phone-2");
    EXPECT_EQ(store.CompleteAdd(123456789), 0);

    // A completed delete leaves the live list but stays readable until Reset.
    EXPECT_EQ(store.DeleteItem(handle), 1);
    SSyncML_CT_Item* record = store._FindEntry(handle);
    EXPECT_EQ(store.IsSuccessDelete(handle), 0);
    // The completed record moves to the removed list as the same object, so the earlier pointer
    // stays valid and still shows the mapped uid.
    EXPECT_EQ(store.CompleteDelete(handle), 1);
    EXPECT_EQ(store.IsSuccessDelete(handle), 1);
    EXPECT_EQ(store.IsSuccessModify(handle), 0);
    ASSERT_EQ(store.removed().GetCount(), 1);
    EXPECT_EQ(store.removed().GetAt(0), record);
    EXPECT_EQ(record->uid, "phone-1");
    EXPECT_EQ(record->status, SYNCML_CT_ITEM_SYNCED);
    // A second completion finds no live item and gives 0.
    EXPECT_EQ(store.CompleteDelete(handle), 0);
    store.Reset();
    EXPECT_EQ(store.removed().GetCount(), 0);
    EXPECT_EQ(store.GetItemCount(), 0);
}

TEST(StoreChanges, RollBackKeepsExactlyTheSyncedItems) {
    StoreProbe store;
    std::vector<int> synced;
    // By i % 3: 0 ends synced (0, 3, 6, 9), 1 ends as a pending delete, 2 stays unsynced; i = 2
    // and 8 announce more data, 5 and 11 are plain pending adds. RollBack must keep the four
    // synced items in their order.
    for (int i = 0; i < 12; ++i) {
        const CxString uid = Numbered("u", i);
        const int handle = store.AddItem("d", 1, &uid, i % 3 == 2 && i % 2 == 0);
        if (i % 3 == 0) {
            store.CompleteAdd(handle);
            synced.push_back(handle);
        } else if (i % 3 == 1) {
            store.CompleteAdd(handle);
            store.DeleteItem(handle);
        }
    }
    EXPECT_EQ(store.RollBack(), 1);
    ASSERT_EQ(store.GetItemCount(), static_cast<int>(synced.size()));
    for (std::size_t i = 0; i < synced.size(); ++i) {
        EXPECT_EQ(store.items().GetAt(static_cast<int>(i))->handle, synced[i]);
    }
    EXPECT_EQ(store.IsModify(), 0);
}

// A replace after part of an item went out must not leave the old offset
// pointing past the new, shorter data.
TEST(StoreChanges, NewDataForgetsAnEarlierHandOut) {
    StoreProbe store;
    const CxString uid = "long";
    const int handle = store.AddItem(std::string(1000, 'x'), &uid);
    const char* chunk = nullptr;
    int chunkLength = 0, remaining = 0;
    bool first = false;
    // Hands out the first part of the data, which leaves sendOffset at 800 as checked below.
    store.SetWriteMoreData(uid, chunk, chunkLength, 800, first, remaining, false);
    // Mapping a uid to itself makes the item synced without any completion, so nothing resets the
    // offset.
    EXPECT_EQ(store.MapUID(uid, uid), 1);  // synced without a completion
    EXPECT_EQ(store._FindEntry(handle)->sendOffset, 800);
    EXPECT_EQ(store.ModifyItem(handle, CxString("short")), 1);
    CxString outUid;
    const char* data = nullptr;
    int length = -1;
    // The new 5-byte data comes back whole, so the old 800 offset was dropped.
    ASSERT_EQ(store.GetPreModifyItem(0, outUid, data, length), 1);
    EXPECT_EQ(std::string(data, static_cast<std::size_t>(length)), "short");
}

}  // namespace
}  // namespace syncml::test
