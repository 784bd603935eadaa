// The store's items in step with the phone.
#include "core/folders/store_items.h"

#include <memory>

#include "syncml/store.h"

namespace syncml::host {

// The items of the store that are in step with the phone (state 1).
std::vector<StoreItem> SyncedItems(CSyncMLDB_CT& store, const DatastoreInfo& datastore) {
    std::vector<StoreItem> items;
    for (int i = 0, n = store.GetItemCount(); i < n; ++i) {
        StoreItem item;
        char* raw = nullptr;
        int length = 0;
        if (!store.GetItemUIDByIndex(i, item.handle, raw, length, &item.uid, nullptr)) continue;
        std::unique_ptr<char[]> owned(raw);
        if (!store.IsSuccessAdd(item.handle)) continue;
        item.content = ItemContent(datastore, raw ? std::string_view(raw, static_cast<std::size_t>(length))
                                                  : std::string_view());
        item.hash = HashContent(item.content);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace syncml::host
