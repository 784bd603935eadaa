// One datastore of the simulated phone: its items, its change log and its sync anchors.
#pragma once

#include <map>
#include <set>
#include <string>

namespace syncml::sim {

// The phone's own side of one datastore ("./contacts", ...). Items are keyed by the phone's
// local uid (decimal numbers handed out in order). The change log lists what the user changed
// since the last good session; a session that completes clears what the PC acknowledged.
struct Datastore {
    std::string uri;             // the datastore's address, e.g. "./contacts"
    std::string contentType;     // e.g. "text/x-vcard"
    std::string contentVersion;  // e.g. "2.1"
    std::map<std::string, std::string> items;  // local uid -> data
    std::set<std::string> added;     // uids added by the user since the last good session
    std::set<std::string> replaced;  // uids changed by the user since then (not in added)
    std::set<std::string> deleted;   // uids deleted by the user since then (no longer in items)
    std::string lastAnchor;      // Next anchor of the last good session; empty: never synced
    std::string nextAnchor;      // anchor offered in the running (or last) session
    int nextUid = 1;
    int syncAlert = 0;           // > 0: the code this datastore's sync Alert opens with, instead of
                                 // PhoneConfig::syncAlert
    bool suspended = false;      // its last session was suspended: the next one asks to resume (225)

    // A user's change: a new item (its new uid is returned), a changed one, a deleted one.
    // Replace and Delete return false for an unknown uid and change nothing then.
    std::string Add(std::string data);
    bool Replace(const std::string& uid, std::string data);
    bool Delete(const std::string& uid);
    // An item that arrived from the PC: stored under a new uid, not entered in the change log.
    std::string Store(std::string data);
    // Changes that the next session sends: added + replaced + deleted.
    std::size_t PendingChanges() const { return added.size() + replaced.size() + deleted.size(); }
};

}  // namespace syncml::sim
