// The simulated phone taking the PC's changes: each Sync to the datastore its Target names,
// chunked items assembled, Adds mapped; and what a completed session commits.
#include "phone_session.h"

namespace syncml::sim {

// Answers the Sync itself with the injected failCode when this command is the one chosen to fail,
// otherwise with 200 when a datastore matched and 404 when none did. After that, each Add, Replace
// and Delete child is handed to HandleChange. Copy, Atomic and Sequence are counted as PC commands
// and refused with 406. Any other child (Target, Source, Meta, Cmd, ...) is skipped.
void SimulatedPhone::Session::HandleSync(const XmlNode& sync, int cmdId, bool fail) {
    const std::string target = sync.TextAt("Target/LocURI");
    Store* store = StoreFor(target);
    // A PC that names no datastore (or its own) in a session of one means that one.
    if (!store && stores.size() == 1) store = &stores.front();
    // A refused Sync is not logged as a problem: the refusal comes from the injected fault, not
    // from the PC.
    if (!store && !fail) Problem("the PC's Sync names datastore " + target + ", which the phone does not sync");
    Answer(cmdId, "Sync", target, sync.TextAt("Source/LocURI"), fail ? phone.m_faults.failCode : store ? 200 : 404);
    if (fail) return;  // a refused Sync is not carried out
    // A positive MaxObjSize in the Sync's Meta overrides any value taken from the header. A
    // missing or zero value keeps the previous one. This limit later caps the chunk size in
    // AppendSync.
    if (const int n = sync.NumberAt("Meta/MaxObjSize", 0); n > 0) pcMaxObjSize = n;
    for (const XmlNode& cmd : sync.children) {
        if (cmd.name == "Add" || cmd.name == "Replace" || cmd.name == "Delete") {
            // With no datastore found, unknown is true, so HandleChange answers each change with
            // 404 instead of 500.
            HandleChange(cmd, store, store == nullptr);
        } else if (cmd.name == "Copy" || cmd.name == "Atomic" || cmd.name == "Sequence") {
            ++pcCommands;
            Problem("unsupported command " + cmd.name + " inside Sync");
            Answer(cmd.NumberAt("CmdID", 0), cmd.name, {}, {}, 406);
        }
    }
}

// Each call counts as one PC command, so failCommand N selects the Nth command counted across
// HandleCommand and this method. A failing command answers every one of its items with failCode.
// Items are answered one status each, except when there is no store, which gets one status for the
// whole command.
void SimulatedPhone::Session::HandleChange(const XmlNode& change, Store* store, bool unknown) {
    const std::string& name = change.name;
    const int cmdId = change.NumberAt("CmdID", 0);
    ++pcCommands;
    const bool fail = phone.m_faults.failCommand > 0 && pcCommands == phone.m_faults.failCommand;
    // A Size in the command's Meta applies to all its items and wins over an item's own Meta/Size.
    // -1 means no size was declared.
    const long long commandSize = change.NumberAt("Meta/Size", -1);
    if (!store) {
        if (!unknown) Problem(name + " before a datastore was chosen");
        // 404 when the Sync named an unknown datastore. 500 when a change arrived outside any Sync
        // while the session had no datastore (HandleCommand passes null for an empty stores list).
        Answer(cmdId, name, {}, {}, unknown ? 404 : 500);
        return;
    }
    Datastore* ds = store->ds;
    // The change is only logged as a problem here; it is still applied below.
    if (store->PcSendsNothing()) Problem("the PC sent " + name + " in mode " + std::to_string(store->mode));
    for (const XmlNode& item : change.children) {
        if (item.name != "Item") continue;
        const bool isAdd = name == "Add";
        // Add carries the PC's uid in Source, while Replace and Delete carry the phone's uid in
        // Target. If the expected side is empty, the other side is used.
        std::string uid = isAdd ? item.TextAt("Source/LocURI") : item.TextAt("Target/LocURI");
        if (uid.empty()) uid = isAdd ? item.TextAt("Target/LocURI") : item.TextAt("Source/LocURI");
        const std::string targetRef = isAdd ? std::string() : uid;
        const std::string sourceRef = isAdd ? uid : std::string();
        if (fail) {
            // Drops the buffered chunks of this uid, so a later piece of it starts a new item
            // instead of joining stale data.
            if (incoming && incoming->uid == uid) incoming.reset();
            Answer(cmdId, name, targetRef, sourceRef, phone.m_faults.failCode);
            continue;
        }
        if (name == "Delete") {
            // Deleting an unknown uid is still answered 200. The PC's deletion is not written to
            // the phone's change log.
            ds->items.erase(uid);
            ds->replaced.erase(uid);  // the PC's deletion wins over a local change
            Answer(cmdId, name, targetRef, sourceRef, 200);
            continue;
        }
        const XmlNode* dataNode = item.Child("Data");
        const std::string data = dataNode ? dataNode->text : std::string();
        const bool more = item.Has("MoreData");
        long long size = commandSize >= 0 ? commandSize : item.NumberAt("Meta/Size", -1);
        // A pending chunked item differs in uid, command or datastore: the earlier item is
        // abandoned and logged, and the current item starts afresh.
        if (incoming && (incoming->uid != uid || incoming->command != name || incoming->ds != ds)) {
            Problem("chunked item " + incoming->uid + " was not completed");
            incoming.reset();
        }
        if (more) {
            // Only the first chunk creates the buffer, so the declared size comes from the first
            // chunk. For 250 bytes sent as 100, 100 and 50, the first two are buffered and
            // answered 213, and the third completes the item.
            if (!incoming) incoming = Incoming{name, uid, {}, size, ds};
            incoming->data += data;
            Answer(cmdId, name, targetRef, sourceRef, 213);
            continue;
        }
        std::string full = data;
        if (incoming) {
            full = incoming->data + data;
            size = incoming->declaredSize;
            incoming.reset();
        }
        // Checked only when a size is known. In the example, 100+100+50 = 250 matches a
        // first-chunk Size of 250; any other total discards the item with 424.
        if (size >= 0 && static_cast<long long>(full.size()) != size) {
            Problem(name + " " + uid + ": " + std::to_string(full.size()) + " bytes arrived, Size said " +
                    std::to_string(size));
            Answer(cmdId, name, targetRef, sourceRef, 424);
            continue;
        }
        if (isAdd) {
            // The item gets a new local uid. The pair (PC uid, local uid) is queued for this
            // store's Map and remembered in m_knownMaps.
            const std::string local = ds->Store(std::move(full));
            store->mapsToSend.push_back({uid, local});
            phone.m_knownMaps[uid] = local;
            Answer(cmdId, name, targetRef, sourceRef, 201);
        } else if (auto it = ds->items.find(uid); it != ds->items.end()) {
            it->second = std::move(full);
            ds->replaced.erase(uid);
            Answer(cmdId, name, targetRef, sourceRef, 200);
        } else {
            ds->items[uid] = std::move(full);
            Answer(cmdId, name, targetRef, sourceRef, 201);
        }
    }
}

// Runs after the closing message is queued. For each store the PC did not refuse, the offered
// anchor becomes the last good one and the suspension is cleared. Only the uids the PC
// acknowledged leave the change log; the rest stay pending for the next session.
void SimulatedPhone::Session::Commit() {
    complete = true;
    for (Store& store : stores) {
        if (store.refused) continue;
        Datastore* ds = store.ds;
        ds->lastAnchor = ds->nextAnchor;
        ds->suspended = false;
        for (const std::string& uid : store.acknowledged) {
            ds->added.erase(uid);
            ds->replaced.erase(uid);
            ds->deleted.erase(uid);
        }
        // A slow sync or a refresh from the phone replaced the PC's view with the phone's items.
        if (store.SendsAll()) ds->deleted.clear();
    }
}

}  // namespace syncml::sim
