// The stand-in session of the host tests.
#include "fake_session.h"

#include <memory>

namespace syncml::host::test {

// Adds the phone's item with the zero byte counted in its length, then confirms the add at once,
// as the engine does for a phone's Add.
void PhoneAdds(CSyncMLDB_CT& store, const std::string& uid, const std::string& text) {
    std::string data = text + '\0';
    int handle = store.AddItem(data.data(), static_cast<int>(data.size()), &uid);
    store.CompleteAdd(handle);
}

// Replaces by uid and confirms at once; the data again carries the trailing zero byte.
void PhoneReplaces(CSyncMLDB_CT& store, const std::string& uid, const std::string& text) {
    store.ModifyItem(uid, text + '\0', false);
    store.CompleteModify(uid);
}

void PhoneDeletes(CSyncMLDB_CT& store, const std::string& uid) {
    store.DeleteItem(uid);
    store.CompleteDelete(uid);
}

// Rolls back pending changes, then deletes the first item until none is left; the loop ends only
// because each confirmed delete lowers GetItemCount.
void PhoneStartsOver(CSyncMLDB_CT& store) {
    store.RollBack();
    while (store.GetItemCount() > 0) {
        int handle = 0;
        CxString text;
        store.GetItemByIndex(0, handle, text);
        store.DeleteItem(handle);
        store.CompleteDelete(handle);
    }
}

// Walks the PC's pending additions until GetPreAddItem returns false; the first whose bytes equal
// text exactly is mapped to the phone's uid, which settles it without a send.
void PhoneHolds(CSyncMLDB_CT& store, const std::string& uid, const std::string& text) {
    CxString pcUid, parent;
    const char* data = nullptr;
    int length = 0;
    for (int i = 0; store.GetPreAddItem(i, pcUid, data, length, parent); ++i) {
        if (std::string(data, static_cast<std::size_t>(length)) == text) {
            store.MapUID(pcUid, uid);
            return;
        }
    }
    PhoneAdds(store, uid, text);
}

// Compares each item's data after dropping one trailing zero byte, so text is given without it.
std::string UidOf(CSyncMLDB_CT& store, const std::string& text) {
    for (int i = 0; i < store.GetItemCount(); ++i) {
        int handle = 0, length = 0;
        char* data = nullptr;
        std::string uid;
        store.GetItemUIDByIndex(i, handle, data, length, &uid, nullptr);
        // Takes the buffer GetItemUIDByIndex hands over and frees it with delete[], also when the
        // loop returns early.
        std::unique_ptr<char[]> owned(data);
        std::string content(data ? data : "", data ? static_cast<std::size_t>(length) : 0);
        if (!content.empty() && content.back() == '\0') content.pop_back();
        if (content == text) return uid;
    }
    return "";
}

SessionOutcome FakeSession::Run(const DatastoreInfo&, CSyncMLDB_CT& store) {
    // The sent lists describe only the latest session.
    sentAdds.clear();
    sentReplaces.clear();
    sentDeletes.clear();
    // As the library's session does: the store file goes to the backup, and a
    // failed session saves what is in step and leaves only the backup.
    store.Backup();
    store.Delete();
    // A failed session stores no new anchor and applies neither side's changes.
    if (fail) {
        store.Save();
        store.Backup();
        store.Delete();
        return {false, false, "the phone stopped answering"};
    }
    // The phone's changes are applied before the PC's pending ones are read.
    if (phone) phone(store);
    CxString uid, parent;
    const char* data = nullptr;
    int length = 0;
    if (holdPcChanges) {
        // Not sent: a replaced or deleted item stays as the phone knows it
        // (with the PC's bytes, as the agent keeps it); the adds stay pending.
        while (store.GetPreModifyCount() > 0 && store.GetPreModifyItem(0, uid, data, length)) store.CompleteModify(uid);
        // For each pending delete the item's current bytes are looked up by uid and written back
        // as a confirmed modify, so the item stays known instead of going.
        while (store.GetPreDelCount() > 0 && store.GetPreDelItem(0, uid)) {
            CxString text;
            int handle = 0;
            for (int i = 0; i < store.GetItemCount(); ++i) {
                CxString itemUid;
                char* raw = nullptr;
                int n = 0;
                store.GetItemUIDByIndex(i, handle, raw, n, &itemUid);
                std::unique_ptr<char[]> owned(raw);
                if (itemUid == uid) {
                    text.assign(raw ? raw : "", static_cast<std::size_t>(raw ? n : 0));
                    break;
                }
            }
            store.ModifyItem(handle, text);
            store.CompleteModify(handle);
        }
        // Anchors count up from "anchor-1", one per successful session.
        store.UpdateAnchor("anchor-" + std::to_string(++anchor_));
        store.Save();
        return {true, slowSync, "", mode};
    }
    // The PC's changes go out; the phone confirms them and maps the additions.
    while (store.GetPreAddCount() > 0 && store.GetPreAddItem(0, uid, data, length, parent)) {
        sentAdds.emplace_back(data, static_cast<std::size_t>(length));
        std::string phoneUid("p");
        phoneUid.append(std::to_string(nextPhoneUid_++));
        store.MapUID(uid, phoneUid);
    }
    while (store.GetPreModifyCount() > 0 && store.GetPreModifyItem(0, uid, data, length)) {
        sentReplaces.emplace_back(data, static_cast<std::size_t>(length));
        // Confirming removes the replace from the pending list, which the loop relies on.
        store.CompleteModify(uid);
    }
    while (store.GetPreDelCount() > 0 && store.GetPreDelItem(0, uid)) {
        sentDeletes.push_back(uid);
        store.CompleteDelete(uid);
    }
    store.UpdateAnchor("anchor-" + std::to_string(++anchor_));
    store.Save();
    // Success, the slow-sync flag and the mode the test set, with no error text.
    return {true, slowSync, "", mode};
}

}  // namespace syncml::host::test
