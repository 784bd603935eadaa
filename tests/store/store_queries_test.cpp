// Reading items back: copies by handle and index, the pre-action queries and
// the chunk hand-out of large items.
#include <gtest/gtest.h>

#include <memory>

#include "store_probe.h"

namespace syncml::test {
namespace {

// Releases a buffer the store handed out.
struct Owned {
    // Stays null until a store call fills it; delete[] on null does nothing, so a call that hands
    // out no buffer needs no special handling.
    char* data = nullptr;
    ~Owned() { delete[] data; }
};

// The data holds a zero byte at index 2, so the byte overload must copy all 5 bytes while the
// CxString overload ends the text at "ab".
TEST(StoreQueries, GetItemCopiesTheBytes) {
    StoreProbe store;
    const int handle = store.AddItem("ab\0cd", 5, nullptr, false, "p");
    Owned out;
    int length = -1;
    ASSERT_EQ(store.GetItem(handle, out.data, length), 1);
    ASSERT_EQ(length, 5);
    EXPECT_EQ(std::string(out.data, 5), std::string("ab\0cd", 5));
    // Comparing with the entry's own storage shows the caller gets a separate buffer, which Owned
    // then frees.
    EXPECT_NE(out.data, store._FindEntry(handle)->data.data());  // a copy

    CxString text = "old";
    ASSERT_EQ(store.GetItem(handle, text), 1);
    EXPECT_EQ(text, "ab");  // text stops at the first zero byte

    // Starts as a non-null pointer (aimed at length) so the check below proves that a failed
    // lookup clears the output rather than leaving it alone.
    char* none = reinterpret_cast<char*>(&length);
    // Only one item was added, so handle + 1 names no entry.
    EXPECT_EQ(store.GetItem(handle + 1, none, length), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(store.GetItem(handle + 1, text), 0);

    // An item without data hands out nothing.
    store.ModifyItem(handle, CxString());
    // A fresh Owned, because out still holds the first copy and reusing it would lose that buffer.
    Owned empty;
    ASSERT_EQ(store.GetItem(handle, empty.data, length), 1);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(length, 0);
}

TEST(StoreQueries, ByIndexCountsEveryState) {
    StoreProbe store;
    const CxString u0 = "u0", u1 = "u1", u2 = "u2";
    const int h0 = store.AddItem("zero", 4, &u0, false, "f0");
    const int h1 = store.AddItem("one", 3, &u1);
    const int h2 = store.AddItem("two", 3, &u2, true);
    store.CompleteAdd(h0);
    // h1 stays in the list after DeleteItem, as index 1 below shows, so the count of 3 covers
    // every state.
    store.DeleteItem(h1);
    EXPECT_EQ(store.GetItemCount(), 3);

    int handle = 0;
    Owned data;
    int length = 0;
    CxString parent, uid;
    ASSERT_EQ(store.GetItemByIndex(0, handle, data.data, length, &parent), 1);
    EXPECT_EQ(handle, h0);
    EXPECT_EQ(std::string(data.data, length), "zero");
    EXPECT_EQ(parent, "f0");

    CxString text;
    ASSERT_EQ(store.GetItemByIndex(2, handle, text), 1);
    EXPECT_EQ(handle, h2);
    EXPECT_EQ(text, "two");

    Owned data1;
    // h1 was added with no parent, so parent comes back empty; the call after this one shows that
    // null uid and parent pointers are accepted.
    ASSERT_EQ(store.GetItemUIDByIndex(1, handle, data1.data, length, &uid, &parent), 1);
    EXPECT_EQ(handle, h1);
    EXPECT_EQ(uid, "u1");
    EXPECT_EQ(parent, "");
    Owned data2;
    ASSERT_EQ(store.GetItemUIDByIndex(2, handle, data2.data, length, nullptr, nullptr), 1);

    // With 3 items, -1, 3 (one past the end) and 1000 are all out of range.
    for (int bad : {-1, 3, 1000}) {
        char* none = nullptr;
        EXPECT_EQ(store.GetItemByIndex(bad, handle, none, length), 0);
        EXPECT_EQ(store.GetItemByIndex(bad, handle, text), 0);
        EXPECT_EQ(store.GetItemUIDByIndex(bad, handle, none, length, &uid, nullptr), 0);
        EXPECT_EQ(none, nullptr);
    }
}

TEST(StoreQueries, PreActionQueriesInListOrder) {
    StoreProbe store;
    std::vector<int> handles;
    for (int i = 0; i < 9; ++i) {
        const CxString uid = Numbered("u", i);
        handles.push_back(store.AddItem(Numbered("data", i), &uid, false, Numbered("p", i).c_str()));
    }
    // States: 2 2 3 4 2 3 4 1 2
    store.CompleteAdd(handles[2]);
    store.ModifyItem(handles[2], CxString("m2"));
    store.CompleteAdd(handles[3]);
    store.DeleteItem(handles[3]);
    store.CompleteAdd(handles[5]);
    store.ModifyItem(handles[5], CxString("m5"));
    store.CompleteAdd(handles[6]);
    store.DeleteItem(handles[6]);
    store.CompleteAdd(handles[7]);

    // Adds are at indices 0, 1, 4 and 8, modifies at 2 and 5, deletes at 3 and 6; only index 7 is
    // plain synced, so 4 + 2 + 2 = 8 changed.
    EXPECT_EQ(store.GetPreAddCount(), 4);
    EXPECT_EQ(store.GetPreModifyCount(), 2);
    EXPECT_EQ(store.GetPreDelCount(), 2);
    EXPECT_EQ(store.GetNumberOfChanged(), 8);

    const char* expectedAdds[] = {"u0", "u1", "u4", "u8"};
    for (int i = 0; i < 4; ++i) {
        CxString uid, parent;
        const char* data = nullptr;
        int length = 0;
        ASSERT_EQ(store.GetPreAddItem(i, uid, data, length, parent), 1);
        EXPECT_EQ(uid, expectedAdds[i]);
        // uid[1] - '0' recovers the number i, which works because every i here is one digit.
        EXPECT_EQ(parent, Numbered("p", uid[1] - '0'));
        EXPECT_EQ(std::string(data, length), Numbered("data", uid[1] - '0'));
    }
    CxString uid, parent;
    const char* data = "unchanged";
    int length = 99;
    // Index 4 is one past the four adds; the failed call sets length to 0.
    EXPECT_EQ(store.GetPreAddItem(4, uid, data, length, parent), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(store.GetPreAddItem(-1, uid, data, length, parent), 0);

    ASSERT_EQ(store.GetPreModifyItem(1, uid, data, length), 1);
    EXPECT_EQ(uid, "u5");
    EXPECT_EQ(std::string(data, length), "m5");
    ASSERT_EQ(store.GetPreDelItem(0, uid), 1);
    EXPECT_EQ(uid, "u3");
    ASSERT_EQ(store.GetPreDelItem(1, uid), 1);
    EXPECT_EQ(uid, "u6");
    EXPECT_EQ(store.GetPreDelItem(2, uid), 0);

    // Completing between queries: the walk starts again from what is left.
    store.CompleteAdd(handles[1]);
    // With u1 completed the adds left are u0, u4 and u8, so index 1 is now u4: positions are
    // counted afresh on each query.
    ASSERT_EQ(store.GetPreAddItem(1, uid, data, length, parent), 1);
    EXPECT_EQ(uid, "u4");
    store.CompleteDelete(handles[3]);
    ASSERT_EQ(store.GetPreDelItem(0, uid), 1);
    EXPECT_EQ(uid, "u6");
}

// 1000 bytes with a maximum of 400 come out as 0–400 (600 left), 400–800 (200 left), 800–1000 (0
// left), then an empty chunk at 1000.
TEST(StoreQueries, ChunksOfALargeItem) {
    StoreProbe store;
    std::string bytes(1000, '\0');
    for (int i = 0; i < 1000; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    const CxString uid = "big";
    const int handle = store.AddItem(bytes, &uid);
    const char* base = store._FindEntry(handle)->data.data();

    struct Step {
        bool lookOnly;
        int offset, length, remaining;
        bool first;
    };
    const Step steps[] = {
        {true, 0, 400, 600, true},     // look only: the same chunk comes again
        {false, 0, 400, 600, true},
        {false, 400, 400, 200, false},
        {true, 800, 200, 0, false},
        {false, 800, 200, 0, false},
        {false, 1000, 0, 0, false},    // nothing left
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.offset);
        const char* chunk = nullptr;
        int chunkLength = -1, remaining = -1;
        // Set to the opposite of the expected value so the check proves the call writes it.
        bool first = !s.first;
        ASSERT_EQ(store.SetWriteMoreData(uid, chunk, chunkLength, 400, first, remaining, s.lookOnly), 1);
        // Each chunk points into the entry's own storage, not a copy as GetItem makes.
        EXPECT_EQ(chunk, base + s.offset);
        EXPECT_EQ(chunkLength, s.length);
        EXPECT_EQ(remaining, s.remaining);
        EXPECT_EQ(first, s.first);
    }

    const char* chunk = nullptr;
    int chunkLength = 0, remaining = 0;
    bool first = false;
    EXPECT_EQ(store.SetWriteMoreData(CxString("nobody"), chunk, chunkLength, 400, first, remaining, false), 0);
}

TEST(StoreQueries, PendingItemGivesWhatWasNotHandedOut) {
    StoreProbe store;
    const CxString uid = "big";
    // Handing out the first 300 'a' bytes leaves the pending add with only the 700 'b' bytes.
    store.AddItem(std::string(300, 'a') + std::string(700, 'b'), &uid);
    const char* chunk = nullptr;
    int chunkLength = 0, remaining = 0;
    bool first = false;
    store.SetWriteMoreData(uid, chunk, chunkLength, 300, first, remaining, false);
    CxString outUid, parent;
    const char* data = nullptr;
    int length = 0;
    ASSERT_EQ(store.GetPreAddItem(0, outUid, data, length, parent), 1);
    EXPECT_EQ(length, 700);
    EXPECT_EQ(std::string(data, length), std::string(700, 'b'));
}

// A maximum of zero or less still succeeds, but hands out no bytes and leaves all 3 remaining.
TEST(StoreQueries, NonPositiveMaximumHandsOutNothing) {
    StoreProbe store;
    const CxString uid = "x";
    store.AddItem("abc", 3, &uid);
    for (int maximum : {0, -5}) {
        const char* chunk = nullptr;
        int chunkLength = -1, remaining = -1;
        bool first = false;
        ASSERT_EQ(store.SetWriteMoreData(uid, chunk, chunkLength, maximum, first, remaining, false), 1);
        EXPECT_EQ(chunkLength, 0);
        EXPECT_EQ(remaining, 3);
    }
}

}  // namespace
}  // namespace syncml::test
