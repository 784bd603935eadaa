// CNokia_Message_Agent11's first message: header and Alert 206 for the
// phone's message store, built from whatever the four addresses hold (the
// phone of this agent accepts a session whose addresses are left empty).
#include "engine/initial_package.h"
#include "syncml/agent_server.h"

int CNokia_Message_Agent11::PrepareInitMsg(CSyncMLEmtSyncML& doc) {
    return syncml::engine::Initial::FirstMessage(*this, doc, "1.1", "SyncML/1.1", nullptr, false);
}
