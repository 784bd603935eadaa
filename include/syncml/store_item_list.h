// The ordered list of owned items that a change-tracking store keeps, with
// lookups by handle and uid and counts by state.
#pragma once

#include <memory>

#include "syncml/export.h"
#include "syncml/store_item.h"
#include "syncml/types.h"

// An ordered list of owned SSyncML_CT_Item records (insertion order).
//
// Contract:
// - The list owns its items. Pointers it returns stay valid until that item is
//   removed (Remove hands ownership back) or the list is emptied or destroyed.
// - Lookups return the first match in list order; a lookup by an empty uid
//   finds nothing. Handles and uids need not be unique.
// - An item's handle never changes while it is in a list; its uid and status
//   change only through SetUid and SetStatus, which keep the indexes and the
//   per-state counts right.
// - GetAt and GetInState are O(1) per call when called with consecutive
//   indexes and nothing changes in between; otherwise they walk from the
//   nearest known position.
// - Not thread-safe; one thread uses a list at a time.
class SYNCML_API CSyncMLItemList {
public:
    CSyncMLItemList();
    ~CSyncMLItemList();
    CSyncMLItemList(const CSyncMLItemList& other);  // deep copy of every item
    CSyncMLItemList& operator=(const CSyncMLItemList& other);
    CSyncMLItemList(CSyncMLItemList&& other);
    CSyncMLItemList& operator=(CSyncMLItemList&& other);

    int GetCount() const;
    bool IsEmpty() const;

    // The item at a 0-based position, or null when the index is out of range.
    SSyncML_CT_Item* GetAt(int index) const;

    // Appends an item at the end and returns it (null when item is null).
    SSyncML_CT_Item* Append(std::unique_ptr<SSyncML_CT_Item> item);
    // Takes an item out of the list and hands it back; null when it is not here.
    std::unique_ptr<SSyncML_CT_Item> Remove(SSyncML_CT_Item* item);
    // Releases every item.
    void RemoveAll();
    // Releases every item whose status is not `keep`; returns how many went.
    int RemoveAllNotInState(SYNCML_CT_ITEM_STATUS keep);

    // Prepares the indexes for `count` more items (a hint; never required).
    void Reserve(int count);

    SSyncML_CT_Item* FindByHandle(int handle) const;
    SSyncML_CT_Item* FindByUid(const CxString& uid) const;
    // The first item with this uid that is in the given state.
    SSyncML_CT_Item* FindByUidInState(const CxString& uid, SYNCML_CT_ITEM_STATUS state) const;

    // Change an item of this list; false (and nothing changed) when it is not here.
    bool SetUid(SSyncML_CT_Item* item, const CxString& uid);
    bool SetStatus(SSyncML_CT_Item* item, SYNCML_CT_ITEM_STATUS status);

    // Number of items in a state, and the index-th (0-based) of them in list order.
    int CountInState(SYNCML_CT_ITEM_STATUS state) const;
    SSyncML_CT_Item* GetInState(SYNCML_CT_ITEM_STATUS state, int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
