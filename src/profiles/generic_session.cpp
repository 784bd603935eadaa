// CGenericDS_SyncML_Agent's round trips after the first: the engine's loop
// with the PC's package started in the answer to the phone's last message of
// changes, the phone's closing package (Statuses and Map) after the PC's
// Final read and answered until the phone's Final, a slow sync for a phone
// that refuses the PC's Alert with 508, and idle rounds bounded.
#include "engine/cycle.h"
#include "profiles/generic_policy.h"
#include "syncml/agent_profiles.h"

using syncml::engine::Cycle;

syncml::engine::RoundTripPolicy syncml::profiles::GenericRoundTrips(CGenericDS_SyncML_Agent& agent) {
    engine::RoundTripPolicy policy;
    policy.closing = engine::RoundTripPolicy::Closing::UntilFinal;
    policy.serverPackageAfterClientFinal = true;
    policy.maxIdleRounds = CGenericDS_SyncML_Agent::kMaxIdleRounds;
    policy.slowSyncOnRefresh = true;
    policy.closingMessage = [&agent](unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
        return agent.ParseClosingMsg(buf, len, reply, done);
    };
    policy.logName = "CGenericDS_SyncML_Agent::Synchronization";
    return policy;
}

int CGenericDS_SyncML_Agent::Synchronization() { return Cycle::RoundTrips(*this, syncml::profiles::GenericRoundTrips(*this)); }

int CGenericDS_SyncML_Agent::ParseClosingMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    syncml::engine::PeerMessage msg;
    if (!Cycle::Open(*this, buf, len, msg)) return 0;
    CSyncMLEmtSyncBody* out = Cycle::BeginReply(*this, msg, reply);
    if (out == nullptr) return 0;
    if (!Cycle::Dispatch(*this, *msg.body, out, nullptr, syncml::engine::kClosingPackage)) return 0;
    // The PC's package was complete already; every answer now ends it again.
    out->m_bFinal = true;
    done = msg.body->m_bFinal;
    return 1;
}
