// The operations the library and its tests need on a store beyond its exported
// ones: its environment; and for the sync modes an item's state, sending a
// known item to the phone again as a new one, keeping an unsent PC change as
// known, forgetting an item, and walking the items.
#pragma once

#include <memory>

#include "platform/environment.h"
#include "syncml/store.h"

namespace syncml::store {

struct Access {
    // The store's environment (clock, files, handle counters), and giving it
    // another (null is ignored).
    static platform::Environment& Env(CSyncMLDB_CT& db) { return *db.m_pEnv; }
    static void SetEnvironment(CSyncMLDB_CT& db, std::shared_ptr<platform::Environment> env) {
        if (env) db.m_pEnv = std::move(env);
    }
    // The item with the handle / the first with the uid, or null. Valid until
    // the store changes.
    static const SSyncML_CT_Item* Item(CSyncMLDB_CT& db, int handle);
    static const SSyncML_CT_Item* ItemOf(CSyncMLDB_CT& db, const CxString& uid);
    // The phone no longer holds the item: it becomes a pending add (state 2)
    // under a new temporary uid, keeping its handle and data. 1, or 0 when no
    // item has the handle or it is still arriving in chunks.
    static int SendAgain(CSyncMLDB_CT& db, int handle);
    // A pending replace or delete that is not sent in this session: the item
    // goes back to state 1 (known to both sides), keeping its data. 1 or 0.
    static int KeepUnsent(CSyncMLDB_CT& db, int handle);
    // Takes the item out of the store without anything being sent for it (it
    // joins the completed deletes). 1, or 0 when no item has the handle.
    static int Forget(CSyncMLDB_CT& db, int handle);
    // Gives the item the phone's uid and state 1 (the phone holds it under
    // that uid). 1, or 0 when no item has the handle.
    static int Adopt(CSyncMLDB_CT& db, int handle, const CxString& uid);
    // Takes the zero byte off the end of a complete item's data, when there
    // is one: the message parser ends every value with one, which is no part
    // of the item. 1 when a byte was taken off.
    static int DropTerminator(CSyncMLDB_CT& db, int handle);
    // Calls visit(item) for each item in list order. The visitor must not
    // change the store.
    template <typename Visit>
    static void ForEach(CSyncMLDB_CT& db, Visit&& visit) {
        for (int i = 0, n = db.m_itemList.GetCount(); i < n; ++i) {
            if (const SSyncML_CT_Item* item = db.m_itemList.GetAt(i)) visit(*item);
        }
    }
};

}  // namespace syncml::store
