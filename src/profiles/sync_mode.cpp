// One datastore's session in the mode the client asked for.
#include "profiles/sync_mode.h"

#include <functional>
#include <utility>
#include <vector>

#include "recipient/phone_item.h"
#include "store/store_access.h"

namespace syncml::profiles {

namespace {

using recipient::AddPhoneItem;
using store::Access;

// Status for a change the PC does not take in this mode: the client keeps it.
constexpr int kNotTaken = 403;

// Item bytes as compared: a text item carries the zero byte that the message
// parser counts into its length, the host's copy does not; one trailing zero
// is not part of the content.
std::string_view Content(const char* data, std::size_t length) {
    std::string_view text(data, data != nullptr ? length : 0);
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    return text;
}
std::string_view Content(const SSyncML_CT_Item& item) { return Content(item.data.data(), item.data.size()); }

std::size_t KeyOf(std::string_view content) { return std::hash<std::string_view>{}(content); }

// The handle and state of every item, taken before the store is changed.
std::vector<std::pair<int, int>> States(CSyncMLDB_CT& db) {
    std::vector<std::pair<int, int>> out;
    Access::ForEach(db, [&out](const SSyncML_CT_Item& item) { out.emplace_back(item.handle, item.status); });
    return out;
}

}  // namespace

int ModeOfAlert(int code) {
    if (code >= kTwoWay && code <= kRefreshFromServer) return code;
    switch (code) {
        case 206: return kTwoWay;
        case 207: return kOneWayFromClient;
        case 208: return kRefreshFromClient;
        case 209: return kOneWayFromServer;
        case 210: return kRefreshFromServer;
        default: return 0;
    }
}

bool NeedsAnchors(int mode) { return mode == kTwoWay || mode == kOneWayFromClient || mode == kOneWayFromServer; }

void ModeSession::Begin(CSyncMLDB_CT* db, int mode) {
    mode_ = mode;
    ended_ = false;
    seen_.clear();
    contents_.clear();
    if (db == nullptr) return;
    if (Full()) {
        // The PC items a client item may turn out to be, by content.
        Access::ForEach(*db, [this](const SSyncML_CT_Item& item) {
            if (item.status == SYNCML_CT_ITEM_SYNCED || item.status == SYNCML_CT_ITEM_PRE_ADD)
                contents_.emplace(KeyOf(Content(item)), item.handle);
        });
    } else if (mode == kRefreshFromServer) {
        // The client empties itself: each item of the PC goes to it as an
        // add; a pending delete needs sending no more.
        for (const auto& [handle, state] : States(*db)) {
            if (state == SYNCML_CT_ITEM_PRE_DELETE) Access::Forget(*db, handle);
            else if (state != SYNCML_CT_ITEM_PRE_ADD) Access::SendAgain(*db, handle);
        }
    }
}

int ModeSession::StatusOf(const char* command, bool more) const {
    if (!TakesChanges()) return kNotTaken;
    const std::string_view cmd = command;
    if (more && cmd != "Delete") return 213;
    return cmd == "Add" ? 201 : 200;
}

int ModeSession::Match(CSyncMLDB_CT& db, std::string_view content, int except) {
    const auto [from, to] = contents_.equal_range(KeyOf(content));
    for (auto it = from; it != to; ++it) {
        const int handle = it->second;
        if (handle == except || seen_.count(handle) != 0) continue;
        const SSyncML_CT_Item* item = Access::Item(db, handle);
        if (item == nullptr || (item->status != SYNCML_CT_ITEM_SYNCED && item->status != SYNCML_CT_ITEM_PRE_ADD))
            continue;
        if (Content(*item) == content) return handle;
    }
    return -1;
}

Taken ModeSession::TakeKnown(CSyncMLDB_CT& db, const SSyncML_CT_Item& item, const CxString& uid, const char* data,
                             int length, bool add) {
    const int handle = item.handle;
    const int done = add ? 201 : 200;
    if (Full()) seen_.insert(handle);
    // In a slow sync the client's copy is not known to be a change: the PC's
    // pending replace or delete of the item is sent as it is.
    if (mode_ == kSlow && (item.status == SYNCML_CT_ITEM_PRE_MODIFY || item.status == SYNCML_CT_ITEM_PRE_DELETE))
        return {done, -1};
    db.ModifyItem(uid, data, length, false);
    db.CompleteModify(handle);
    Access::DropTerminator(db, handle);
    return {done, handle};
}

Taken ModeSession::TakeNew(CSyncMLDB_CT& db, const CxString& uid, const char* data, int length, const char* parent,
                           bool add) {
    if (Full() && !uid.empty()) {
        const int match = Match(db, Content(data, static_cast<std::size_t>(length)));
        if (match != -1) {
            Access::Adopt(db, match, uid);
            seen_.insert(match);
            return {add ? 201 : 200, match};  // an item the PC holds
        }
    }
    const CxString* id = uid.empty() ? nullptr : &uid;
    bool replaced = false;
    const int handle = AddPhoneItem(db, data, length, id, parent, replaced);
    if (handle == -1) return add ? Taken{201, -1} : Taken{0, -1};
    if (replaced) db.CompleteModify(handle);
    else db.CompleteAdd(handle, id);
    Access::DropTerminator(db, handle);
    if (Full()) seen_.insert(handle);
    return {add || !replaced ? 201 : 200, handle};
}

Taken ModeSession::Add(CSyncMLDB_CT& db, const CxString& uid, const char* data, int length, const char* parent) {
    if (!TakesChanges()) return {kNotTaken, -1};
    if (const SSyncML_CT_Item* known = Access::ItemOf(db, uid)) return TakeKnown(db, *known, uid, data, length, true);
    return TakeNew(db, uid, data, length, parent, true);
}

Taken ModeSession::Replace(CSyncMLDB_CT& db, const CxString& uid, const char* data, int length, const char* parent) {
    if (!TakesChanges()) return {kNotTaken, -1};
    if (const SSyncML_CT_Item* known = Access::ItemOf(db, uid)) return TakeKnown(db, *known, uid, data, length, false);
    // An item the PC does not know: the Replace adds it.
    return TakeNew(db, uid, data, length, parent, false);
}

int ModeSession::Delete(CSyncMLDB_CT& db, const CxString& uid) {
    if (!TakesChanges()) return kNotTaken;
    db.CompleteDelete(db.DeleteItem(uid));
    return 200;
}

void ModeSession::EndClientPackage(CSyncMLDB_CT& db) {
    if (ended_) return;
    ended_ = true;
    if (!Full()) return;
    for (const auto& [handle, state] : States(db)) {
        if (seen_.count(handle) != 0 || state == SYNCML_CT_ITEM_MORE_DATA) continue;
        if (mode_ == kRefreshFromClient) {
            // The PC's datastore becomes the client's: nothing is sent for it.
            Access::Forget(db, handle);
        } else if (state == SYNCML_CT_ITEM_PRE_DELETE) {
            Access::Forget(db, handle);  // the client lacks it already
        } else if (state != SYNCML_CT_ITEM_PRE_ADD) {
            Access::SendAgain(db, handle);  // the client lacks it: it goes out as an add
        }
    }
}

void ModeSession::Finish(CSyncMLDB_CT& db) {
    if (mode_ != kOneWayFromClient) return;
    for (const auto& [handle, state] : States(db)) {
        if (state == SYNCML_CT_ITEM_PRE_MODIFY || state == SYNCML_CT_ITEM_PRE_DELETE) Access::KeepUnsent(db, handle);
    }
}

}  // namespace syncml::profiles
