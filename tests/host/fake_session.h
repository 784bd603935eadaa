// A stand-in for a sync session in the host tests: it changes a store the way
// the session engine does (the phone's commands applied by uid and completed
// at once, the PC's pending changes confirmed and mapped, a new anchor saved).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/session/session_driver.h"
#include "syncml/store.h"

namespace syncml::host::test {

// The phone's side of a session, applied to the store as the engine applies
// the phone's Add, Replace and Delete commands. Phone data ends with the zero
// byte that the message parser counts into its length.
void PhoneAdds(CSyncMLDB_CT& store, const std::string& uid, const std::string& text);
void PhoneReplaces(CSyncMLDB_CT& store, const std::string& uid, const std::string& text);
void PhoneDeletes(CSyncMLDB_CT& store, const std::string& uid);
// An item the phone holds in a slow sync: taken as the PC's pending addition
// with the same content (the PC sends it no more), else added as PhoneAdds does.
void PhoneHolds(CSyncMLDB_CT& store, const std::string& uid, const std::string& text);
// A phone that lost its anchors: the store forgets every item (the phone sends all it holds again).
void PhoneStartsOver(CSyncMLDB_CT& store);

// The uid of the first store item whose data (without the phone's zero byte)
// is `text`; "" when none.
std::string UidOf(CSyncMLDB_CT& store, const std::string& text);

class FakeSession : public SessionRunner {
public:
    std::function<void(CSyncMLDB_CT&)> phone;  // the phone's changes, before the PC's go out
    bool fail = false;
    bool slowSync = false;
    int mode = 0;                // the outcome's mode (0: as slowSync says)
    bool holdPcChanges = false;  // the PC's changes are not sent (one-way from the phone): its
                                 // replaces and deletes stay known items, its adds stay pending
    // What the PC sent in the last session: data of the items added, replaced, deleted uids.
    std::vector<std::string> sentAdds, sentReplaces, sentDeletes;

    SessionOutcome Run(const DatastoreInfo& datastore, CSyncMLDB_CT& store) override;

private:
    int anchor_ = 0;
    int nextPhoneUid_ = 1000;
};

}  // namespace syncml::host::test
