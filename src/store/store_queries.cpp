// Reading items: copies by handle and index, pre-action queries for outgoing
// commands, and the chunk hand-out of large items.
#include <algorithm>
#include <cstring>
#include <new>

#include "store/guard.h"
#include "syncml/store.h"

using syncml::store::Guarded;

namespace {

// A caller-owned copy of the item's bytes (null for none). False when memory
// cannot be had.
bool CopyOut(const SSyncML_CT_Item& item, char*& data, int& length) {
    // Both outputs are cleared first, so every path leaves null and 0 unless a copy is made. An
    // empty item counts as success and allocates nothing.
    data = nullptr;
    length = 0;
    if (item.data.empty()) return true;
    // With nothrow, a failed allocation gives null instead of throwing, so it turns into a false
    // return and the outputs stay null and 0.
    char* copy = new (std::nothrow) char[item.data.size()];
    if (copy == nullptr) return false;
    std::memcpy(copy, item.data.data(), item.data.size());
    data = copy;
    length = static_cast<int>(item.data.size());
    return true;
}

// The item's data as text: up to its first zero byte.
void TextOut(const SSyncML_CT_Item& item, CxString& text) {
    // Bytes after the first zero are dropped; with no zero byte the whole data is taken. For
    // example, data "AB\0C" yields the text "AB".
    const auto end = std::find(item.data.begin(), item.data.end(), '\0');
    text.assign(item.data.begin(), end);
}

// Where a hand-out continues: 0 when nothing went out yet, never past the end.
int SentSoFar(const SSyncML_CT_Item& item) {
    // A negative sendOffset (nothing handed out yet) reads as 0, and an offset past the data reads
    // as its size. That keeps data + result inside the item's bytes or exactly one past them.
    return std::clamp(item.sendOffset, 0, static_cast<int>(item.data.size()));
}

}  // namespace

// Unlike the text overload, this one does not run inside Guarded. It returns 0 for an unknown
// handle or a failed copy, and data stays null in both cases.
int CSyncMLDB_CT::GetItem(int handle, char*& data, int& length) {
    data = nullptr;
    length = 0;
    const SSyncML_CT_Item* item = _FindEntry(handle);
    return item != nullptr && CopyOut(*item, data, length) ? 1 : 0;
}

int CSyncMLDB_CT::GetItem(int handle, CxString& text) {
    return Guarded(0, [&] {
        const SSyncML_CT_Item* item = _FindEntry(handle);
        if (item == nullptr) return 0;
        TextOut(*item, text);
        return 1;
    });
}

int CSyncMLDB_CT::GetItemByIndex(int index, int& handle, char*& data, int& length, CxString* parent) {
    return GetItemUIDByIndex(index, handle, data, length, nullptr, parent);
}

int CSyncMLDB_CT::GetItemByIndex(int index, int& handle, CxString& text, CxString* parent) {
    return Guarded(0, [&] {
        const SSyncML_CT_Item* item = m_itemList.GetAt(index);
        if (item == nullptr) return 0;
        handle = item->handle;
        TextOut(*item, text);
        if (parent != nullptr) *parent = item->parentUid;
        return 1;
    });
}

// The outputs are cleared before the guard, so an exception or failure still leaves null and 0.
// uid and parent are written before the copy, so when the copy fails they already hold the item's
// values while handle is left as it was.
int CSyncMLDB_CT::GetItemUIDByIndex(int index, int& handle, char*& data, int& length, CxString* uid,
                                    CxString* parent) {
    data = nullptr;
    length = 0;
    return Guarded(0, [&] {
        const SSyncML_CT_Item* item = m_itemList.GetAt(index);
        if (item == nullptr) return 0;
        if (uid != nullptr) *uid = item->uid;
        if (parent != nullptr) *parent = item->parentUid;
        if (!CopyOut(*item, data, length)) return 0;
        handle = item->handle;
        return 1;
    });
}

int CSyncMLDB_CT::GetUniqueHandle() {
    return _GetUniqueHandle();
}

int CSyncMLDB_CT::_GetPreActionCount(SYNCML_CT_ITEM_STATUS state) {
    return m_itemList.CountInState(state);
}

// Returns a view into the stored item, not a copy, so data is only valid while the item stays
// unchanged. It points at the part not yet handed out: with 100 bytes and sendOffset 40, data is
// item bytes + 40 and length is 60.
int CSyncMLDB_CT::_GetPreActionItem(int index, SYNCML_CT_ITEM_STATUS state, CxString& uid, const char*& data,
                                    int& length, CxString* parent) {
    length = 0;
    data = nullptr;
    return Guarded(0, [&] {
        // The index counts only the items in the given state, not positions in the whole list.
        const SSyncML_CT_Item* item = m_itemList.GetInState(state, index);
        if (item == nullptr) return 0;
        uid = item->uid;
        const int sent = SentSoFar(*item);
        data = item->data.data() + sent;
        length = static_cast<int>(item->data.size()) - sent;
        if (parent != nullptr) *parent = item->parentUid;
        return 1;
    });
}

int CSyncMLDB_CT::GetPreAddCount() {
    return _GetPreActionCount(SYNCML_CT_ITEM_PRE_ADD);
}

int CSyncMLDB_CT::GetPreModifyCount() {
    return _GetPreActionCount(SYNCML_CT_ITEM_PRE_MODIFY);
}

int CSyncMLDB_CT::GetPreDelCount() {
    return _GetPreActionCount(SYNCML_CT_ITEM_PRE_DELETE);
}

int CSyncMLDB_CT::GetPreAddItem(int index, CxString& uid, const char*& data, int& length, CxString& parent) {
    return _GetPreActionItem(index, SYNCML_CT_ITEM_PRE_ADD, uid, data, length, &parent);
}

int CSyncMLDB_CT::GetPreModifyItem(int index, CxString& uid, const char*& data, int& length) {
    return _GetPreActionItem(index, SYNCML_CT_ITEM_PRE_MODIFY, uid, data, length, nullptr);
}

// A delete needs only the uid, so data and length go into locals that are then thrown away.
int CSyncMLDB_CT::GetPreDelItem(int index, CxString& uid) {
    const char* data = nullptr;
    int length = 0;
    return _GetPreActionItem(index, SYNCML_CT_ITEM_PRE_DELETE, uid, data, length, nullptr);
}

// The chunk always starts at data. Its length is min(maximum, length), never below 0: maximum 4096
// with length 10000 gives 4096, and a negative maximum gives 0.
const char* CSyncMLDB_CT::_SplitVData(const char* data, int length, int& chunkLength, int maximum) {
    chunkLength = std::max(0, std::min(maximum, length));
    return data;
}

// Each call hands out the next chunk from sendOffset and moves the offset past it, unless lookOnly
// is set. For example, 10000 bytes with maximum 4096 take three calls, with remaining 5904, then
// 1808, then 0.
int CSyncMLDB_CT::SetWriteMoreData(const CxString& uid, const char*& chunk, int& chunkLength, int maximum,
                                   bool& firstChunk, int& remaining, bool lookOnly) {
    SSyncML_CT_Item* item = _FindEntry(uid);
    if (item == nullptr) return 0;
    firstChunk = false;
    // This must be read before the offset is written, because the write makes sendOffset
    // non-negative.
    const bool nothingSent = item->sendOffset < 0;
    const int start = SentSoFar(*item);
    const int total = static_cast<int>(item->data.size());
    chunk = _SplitVData(item->data.data() + start, total - start, chunkLength, maximum);
    if (!lookOnly) item->sendOffset = start + chunkLength;
    remaining = total - (start + chunkLength);
    // The first call reports firstChunk. With lookOnly the offset stays negative, so repeated
    // look-only calls keep reporting the first chunk.
    if (nothingSent) firstChunk = true;
    return 1;
}
