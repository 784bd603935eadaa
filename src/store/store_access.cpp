// The sync modes' operations on item states.
#include "store/store_access.h"

#include "store/guard.h"

namespace syncml::store {

const SSyncML_CT_Item* Access::Item(CSyncMLDB_CT& db, int handle) {
    return db._FindEntry(handle);
}

const SSyncML_CT_Item* Access::ItemOf(CSyncMLDB_CT& db, const CxString& uid) {
    return uid.empty() ? nullptr : db._FindEntry(uid);
}

int Access::SendAgain(CSyncMLDB_CT& db, int handle) {
    return Guarded(0, [&] {
        SSyncML_CT_Item* item = db._FindEntry(handle);
        if (item == nullptr || item->status == SYNCML_CT_ITEM_MORE_DATA) return 0;
        // SetUid moves the item in the uid index; assigning item->uid directly would leave it
        // found only under the old uid. The new uid avoids those of the live and backup lists.
        db.m_itemList.SetUid(item, db._MakeNewUID(0));
        db.m_itemList.SetStatus(item, SYNCML_CT_ITEM_PRE_ADD);
        item->sendOffset = -1;
        return 1;
    });
}

int Access::KeepUnsent(CSyncMLDB_CT& db, int handle) {
    SSyncML_CT_Item* item = db._FindEntry(handle);
    if (item == nullptr ||
        (item->status != SYNCML_CT_ITEM_PRE_MODIFY && item->status != SYNCML_CT_ITEM_PRE_DELETE))
        return 0;
    item->sendOffset = -1;
    // SetStatus, not a plain assignment, keeps the list's per-state counts and walks right.
    db.m_itemList.SetStatus(item, SYNCML_CT_ITEM_SYNCED);
    return 1;
}

int Access::Forget(CSyncMLDB_CT& db, int handle) {
    // The removed item moves, with its handle, to the removed list.
    return db._RemoveEntry(handle);
}

int Access::Adopt(CSyncMLDB_CT& db, int handle, const CxString& uid) {
    return Guarded(0, [&] {
        SSyncML_CT_Item* item = db._FindEntry(handle);
        if (item == nullptr) return 0;
        // Any state is adopted, a chunked one included; the same uid again leaves the index
        // untouched.
        db.m_itemList.SetUid(item, uid);
        item->sendOffset = -1;
        db.m_itemList.SetStatus(item, SYNCML_CT_ITEM_SYNCED);
        return 1;
    });
}

int Access::DropTerminator(CSyncMLDB_CT& db, int handle) {
    SSyncML_CT_Item* item = db._FindEntry(handle);
    // Data A, B, zero byte (3 bytes) becomes A, B with dataLength 2; a second call sees B last and
    // returns 0.
    if (item == nullptr || item->status == SYNCML_CT_ITEM_MORE_DATA || item->data.empty() || item->data.back() != '\0')
        return 0;
    item->data.pop_back();
    item->dataLength = static_cast<int>(item->data.size());
    item->sendOffset = -1;
    return 1;
}

}  // namespace syncml::store
