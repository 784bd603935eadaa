// One item of a change-tracking store: its record and the states it moves through.
#pragma once

#include <vector>

#include "syncml/types.h"

// State of a stored item. Stored as a 32-bit int; only these values occur.
enum SYNCML_CT_ITEM_STATUS {
    SYNCML_CT_ITEM_SYNCED = 1,      // in step with the phone; the only state written to the file
    SYNCML_CT_ITEM_PRE_ADD = 2,     // an add is pending
    SYNCML_CT_ITEM_PRE_MODIFY = 3,  // a replace is pending
    SYNCML_CT_ITEM_PRE_DELETE = 4,  // a delete is pending
    SYNCML_CT_ITEM_MORE_DATA = 5,   // a large object is arriving in chunks; more are expected
    SYNCML_CT_ITEM_RESTORED = 6,    // added by the phone and recovered from the backup list
};

// One stored item. Owned by the list that holds it (CSyncMLItemList).
//
// `data` holds exactly the bytes given to the store, with no terminator added;
// `dataLength` always equals data.size() (the store keeps both in step).
// Change `uid` and `status` of an item that sits in a list only through that
// list's SetUid/SetStatus: the list indexes items by uid and counts them by state.
struct SSyncML_CT_Item {
    int handle = -1;      // > 0 for every stored item; the host and the agent address items by it
    int sendOffset = -1;  // bytes of data already handed out in chunks; -1 when none
    std::vector<char> data;
    int dataLength = 0;
    CxString uid;        // the phone's identifier, or a temporary "%08d" one until mapped
    CxString parentUid;  // the parent (folder of a message); may be empty
    SYNCML_CT_ITEM_STATUS status = SYNCML_CT_ITEM_SYNCED;
};
