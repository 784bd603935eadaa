// The store's items in step with the phone, as the folder logic compares
// them with files (internal to the host's folder sync).
#pragma once

#include <string>
#include <vector>

#include "core/folders/content.h"
#include "core/folders/datastores.h"

class CSyncMLDB_CT;

namespace syncml::host {

struct StoreItem {
    int handle = -1;
    std::string uid;
    std::string content;  // ItemContent of the item's data
    ContentHash hash;
};

// The items of the store that are in step with the phone (state 1).
std::vector<StoreItem> SyncedItems(CSyncMLDB_CT& store, const DatastoreInfo& datastore);

}  // namespace syncml::host
