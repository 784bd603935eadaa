// Creating, changing, completing and undoing items; handles and temporary uids.
#include <climits>
#include <cstdio>
#include <memory>

#include "store/guard.h"
#include "store/handle_source.h"
#include "syncml/store.h"

using syncml::store::Guarded;

namespace {

// Tests held + more <= INT_MAX by subtraction so nothing overflows: held 2147483640 with more 10
// fails, as INT_MAX - 10 is 2147483637.
bool FitsAfter(std::size_t held, int more) {
    return held <= static_cast<std::size_t>(INT_MAX - more);
}

// A length of 0 or less clears the data; callers refuse a null pointer with a positive length
// first.
void AssignData(SSyncML_CT_Item& item, const char* data, int length) {
    if (length > 0) {
        item.data.assign(data, data + length);
    } else {
        item.data.clear();
    }
    item.dataLength = static_cast<int>(item.data.size());
    // Offsets of an earlier hand-out mean nothing for the new bytes.
    item.sendOffset = -1;
}

}  // namespace

// A handle held by the live, removed or backup list counts as taken.
bool CSyncMLDB_CT::HandleInUse(int handle) const {
    return m_itemList.FindByHandle(handle) != nullptr || m_removedList.FindByHandle(handle) != nullptr ||
           m_backupList.FindByHandle(handle) != nullptr;
}

// The tick count as a positive handle. When it is taken (several items made
// within one tick), the next free handle after the last one handed out.
// Handles of the backup list and of completed deletes are avoided as well, so
// a restored item or IsSuccessDelete never meets a new item's handle.
int CSyncMLDB_CT::_GetUniqueHandle() {
    namespace st = syncml::store;
    // Tick 1234 gives handle 1234 when free; if taken, counting resumes after lastHandle, not
    // after the tick.
    int handle = st::HandleFromTick(m_pEnv->Ticks());
    if (HandleInUse(handle)) {
        handle = st::NextHandle(m_pEnv->lastHandle);
        while (HandleInUse(handle)) handle = st::NextHandle(handle);
    }
    // Recorded even when the tick's handle was free, so a later collision continues from here.
    m_pEnv->lastHandle = handle;
    return handle;
}

// A temporary uid: the tick count as "%08d", kept positive like a handle.
// Uids made within one tick continue after the last number handed out instead
// of pausing for the tick to move, so entering many items costs no waiting;
// the number is moved on while an item already has it.
CxString CSyncMLDB_CT::_MakeNewUID(int /*unused*/) {
    namespace st = syncml::store;
    // With lastUidNumber 41 and an unchanged tick of 41, the first candidate is 42.
    int value = st::UidNumberFromTick(m_pEnv->Ticks(), m_pEnv->lastUidNumber);
    for (;;) {
        char text[16];
        // Pads to eight digits, 42 giving 00000042; INT32_MAX needs ten, within the buffer.
        std::snprintf(text, sizeof text, "%08d", value);
        // Only uids of the live and backup lists make a candidate taken.
        if (m_itemList.FindByUid(text) == nullptr && m_backupList.FindByUid(text) == nullptr) {
            m_pEnv->lastUidNumber = value;
            return text;
        }
        value = st::NextHandle(value);
    }
}

int CSyncMLDB_CT::AddItem(const char* data, int length, const CxString* uid, bool moreData, const char* parent) {
    return Guarded(-1, [&] {
        if (data == nullptr || length < 1) return -1;
        const SYNCML_CT_ITEM_STATUS state = moreData ? SYNCML_CT_ITEM_MORE_DATA : SYNCML_CT_ITEM_PRE_ADD;
        const SSyncML_CT_Item* backup = nullptr;
        int handle = -1;
        if (uid != nullptr) {
            // Looked up before the chunk check: a new item for this uid takes the backup's handle,
            // and its data when it has some.
            backup = m_backupList.FindByUid(*uid);
            // The next chunk of a large object: appended whole after the bytes held.
            if (SSyncML_CT_Item* growing = m_itemList.FindByUidInState(*uid, SYNCML_CT_ITEM_MORE_DATA)) {
                if (!FitsAfter(growing->data.size(), length)) return -1;
                growing->data.insert(growing->data.end(), data, data + length);
                growing->dataLength = static_cast<int>(growing->data.size());
                m_itemList.SetStatus(growing, state);
                // Every chunk reports the first chunk's handle.
                return growing->handle;
            }
            // _GetUniqueHandle skips backup handles, so only this path reuses one.
            handle = backup != nullptr ? backup->handle : _GetUniqueHandle();
        } else {
            handle = _GetUniqueHandle();
        }
        if (handle == -1) return -1;

        auto item = std::make_unique<SSyncML_CT_Item>();
        item->handle = handle;
        item->status = state;
        // A backup with data overrides the given bytes and parent, and marks the item RESTORED
        // whatever moreData says.
        if (backup != nullptr && backup->dataLength > 0) {
            item->data = backup->data;
            item->dataLength = backup->dataLength;
            item->parentUid = backup->parentUid;
            item->status = SYNCML_CT_ITEM_RESTORED;
        } else {
            AssignData(*item, data, length);
            if (parent != nullptr) item->parentUid = parent;
        }
        item->uid = uid != nullptr ? *uid : _MakeNewUID(0);
        m_itemList.Append(std::move(item));
        return handle;
    });
}

int CSyncMLDB_CT::AddItem(const CxString& data, const CxString* uid, bool moreData, const char* parent) {
    // Refused here so the cast to int keeps the size.
    if (data.size() > static_cast<std::size_t>(INT_MAX)) return -1;
    return AddItem(data.data(), static_cast<int>(data.size()), uid, moreData, parent);
}

int CSyncMLDB_CT::ModifyItem(const CxString& uid, const char* data, int length, bool moreData) {
    return Guarded(-1, [&] {
        SSyncML_CT_Item* item = _FindEntry(uid);
        if (item == nullptr) return -1;
        // Zero length with null data passes and, in the default case, empties the data.
        if (length < 0 || (data == nullptr && length > 0)) return -1;
        const SYNCML_CT_ITEM_STATUS next = moreData ? SYNCML_CT_ITEM_MORE_DATA : SYNCML_CT_ITEM_PRE_MODIFY;
        switch (item->status) {
            case SYNCML_CT_ITEM_MORE_DATA:
                // Each chunk counts the zero byte that ends its text; the next
                // chunk is written over it.
                if (length > 0) {
                    // Held A, B, zero (3 bytes) plus chunk C, D, zero keeps 2 and ends with 5
                    // bytes.
                    const std::size_t keep = item->data.empty() ? 0 : item->data.size() - 1;
                    if (!FitsAfter(keep, length)) return -1;
                    item->data.resize(keep);
                    item->data.insert(item->data.end(), data, data + length);
                    item->dataLength = static_cast<int>(item->data.size());
                }
                // A zero-length chunk leaves the bytes yet moves the state; the last chunk leaves
                // PRE_MODIFY.
                m_itemList.SetStatus(item, next);
                break;
            case SYNCML_CT_ITEM_RESTORED:
                // The backup's data stands; the phone's replace only marks it.
                m_itemList.SetStatus(item, SYNCML_CT_ITEM_PRE_MODIFY);
                break;
            default:
                AssignData(*item, data, length);
                m_itemList.SetStatus(item, next);
                break;
        }
        return item->handle;
    });
}

int CSyncMLDB_CT::ModifyItem(const CxString& uid, const CxString& data, bool moreData) {
    if (data.size() > static_cast<std::size_t>(INT_MAX)) return -1;
    return ModifyItem(uid, data.data(), static_cast<int>(data.size()), moreData);
}

// Returns 1 or 0, not the handle, and always ends in PRE_MODIFY.
int CSyncMLDB_CT::ModifyItem(int handle, const CxString& data) {
    return Guarded(0, [&] {
        SSyncML_CT_Item* item = _FindEntry(handle);
        if (item == nullptr || data.size() > static_cast<std::size_t>(INT_MAX)) return 0;
        AssignData(*item, data.data(), static_cast<int>(data.size()));
        m_itemList.SetStatus(item, SYNCML_CT_ITEM_PRE_MODIFY);
        return 1;
    });
}

int CSyncMLDB_CT::DeleteItem(int handle) {
    SSyncML_CT_Item* item = _FindEntry(handle);
    if (item == nullptr) return 0;
    // The item stays in the live list until CompleteDelete moves it out.
    m_itemList.SetStatus(item, SYNCML_CT_ITEM_PRE_DELETE);
    return 1;
}

int CSyncMLDB_CT::DeleteItem(const CxString& uid) {
    SSyncML_CT_Item* item = _FindEntry(uid);
    // -1 when missing, else the handle, unlike the handle overload's 0 or 1.
    if (item == nullptr) return -1;
    m_itemList.SetStatus(item, SYNCML_CT_ITEM_PRE_DELETE);
    return item->handle;
}

int CSyncMLDB_CT::_RemoveEntry(int handle) {
    return Guarded(0, [&] {
        SSyncML_CT_Item* item = _FindEntry(handle);
        if (item == nullptr) return 0;
        // Remove hands back the same object, so pointers to it stay valid in the removed list.
        std::unique_ptr<SSyncML_CT_Item> owned = m_itemList.Remove(item);
        if (!owned) return 0;
        m_removedList.Append(std::move(owned));
        return 1;
    });
}

int CSyncMLDB_CT::_UpdateEntry(int handle, SYNCML_CT_ITEM_STATUS expected, const CxString* newUid) {
    return Guarded(0, [&] {
        SSyncML_CT_Item* item = _FindEntry(handle);
        if (item == nullptr) return 0;
        // A restored item completes an add without a status match; newUid is not applied.
        if (item->status == SYNCML_CT_ITEM_RESTORED && expected == SYNCML_CT_ITEM_PRE_ADD) {
            item->sendOffset = -1;
            m_itemList.SetStatus(item, SYNCML_CT_ITEM_SYNCED);
            return 1;
        }
        // A mismatch, such as CompleteModify on a PRE_ADD item, returns 0 unchanged.
        if (item->status != expected) return 0;
        CSyncMLItemList* holder = &m_itemList;
        switch (expected) {
            case SYNCML_CT_ITEM_PRE_ADD:
                if (newUid != nullptr) m_itemList.SetUid(item, *newUid);
                break;
            case SYNCML_CT_ITEM_PRE_MODIFY:
                break;
            case SYNCML_CT_ITEM_PRE_DELETE:
                // Once removed, the item belongs to m_removedList, whose SetStatus must be used;
                // m_itemList's would not find it.
                if (!_RemoveEntry(handle)) return 0;
                holder = &m_removedList;
                break;
            default:
                return 0;
        }
        // Each completion also drops the hand-out position.
        item->sendOffset = -1;
        holder->SetStatus(item, SYNCML_CT_ITEM_SYNCED);
        return 1;
    });
}

int CSyncMLDB_CT::CompleteAdd(int handle, const CxString* newUid) {
    return _UpdateEntry(handle, SYNCML_CT_ITEM_PRE_ADD, newUid);
}

int CSyncMLDB_CT::CompleteAdd(const CxString& uid) {
    const SSyncML_CT_Item* item = _FindEntry(uid);
    // The uid only picks the handle; the completion then applies to the first item holding that
    // handle.
    return item == nullptr ? 0 : _UpdateEntry(item->handle, SYNCML_CT_ITEM_PRE_ADD, nullptr);
}

int CSyncMLDB_CT::CompleteModify(int handle) {
    return _UpdateEntry(handle, SYNCML_CT_ITEM_PRE_MODIFY, nullptr);
}

int CSyncMLDB_CT::CompleteModify(const CxString& uid) {
    const SSyncML_CT_Item* item = _FindEntry(uid);
    return item == nullptr ? 0 : _UpdateEntry(item->handle, SYNCML_CT_ITEM_PRE_MODIFY, nullptr);
}

int CSyncMLDB_CT::CompleteDelete(int handle) {
    return _UpdateEntry(handle, SYNCML_CT_ITEM_PRE_DELETE, nullptr);
}

int CSyncMLDB_CT::CompleteDelete(const CxString& uid) {
    const SSyncML_CT_Item* item = _FindEntry(uid);
    return item == nullptr ? 0 : _UpdateEntry(item->handle, SYNCML_CT_ITEM_PRE_DELETE, nullptr);
}

int CSyncMLDB_CT::MapUID(const CxString& oldUid, const CxString& newUid) {
    return Guarded(0, [&] {
        SSyncML_CT_Item* item = _FindEntry(oldUid);
        if (item == nullptr) return 0;
        // Any state takes the new uid; an empty one drops the item from the uid index.
        m_itemList.SetUid(item, newUid);
        // Only a pending add also becomes SYNCED.
        if (item->status == SYNCML_CT_ITEM_PRE_ADD) m_itemList.SetStatus(item, SYNCML_CT_ITEM_SYNCED);
        return 1;
    });
}

int CSyncMLDB_CT::IsSuccessAdd(int handle) {
    const SSyncML_CT_Item* item = _FindEntry(handle);
    // 1 only for state SYNCED; IsSuccessModify asks the same.
    return item != nullptr && item->status == SYNCML_CT_ITEM_SYNCED ? 1 : 0;
}

int CSyncMLDB_CT::IsSuccessModify(int handle) {
    return IsSuccessAdd(handle);
}

int CSyncMLDB_CT::IsSuccessDelete(int handle) {
    // 1 for any handle no live item holds, one never handed out included.
    return _FindEntry(handle) == nullptr ? 1 : 0;
}

int CSyncMLDB_CT::IsModify() {
    return GetNumberOfChanged() > 0 ? 1 : 0;
}

int CSyncMLDB_CT::GetNumberOfChanged() {
    // Pending adds, replaces, deletes, chunked and restored items all count.
    return m_itemList.GetCount() - m_itemList.CountInState(SYNCML_CT_ITEM_SYNCED);
}

int CSyncMLDB_CT::RollBack() {
    // Every item not SYNCED is discarded, not moved to the removed list: a pending replace loses
    // the whole item. Always 1.
    m_itemList.RemoveAllNotInState(SYNCML_CT_ITEM_SYNCED);
    return 1;
}
