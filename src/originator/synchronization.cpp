// CSyncMLAgent_Originator's exchange of changes: the engine's loop with the
// phone's closing message answered last, the server phase that fails on a
// rejected status and always carries a Sync, and the closing answer.
#include "engine/cycle.h"
#include "syncml/agent_originator.h"

using syncml::engine::Cycle;

int CSyncMLAgent_Originator::Synchronization() {
    syncml::engine::RoundTripPolicy policy;
    policy.closing = syncml::engine::RoundTripPolicy::Closing::OneMessage;
    policy.closingMessage = [this](unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool&) {
        return ParseLastMsg(buf, len, reply);
    };
    return Cycle::RoundTrips(*this, policy);
}

int CSyncMLAgent_Originator::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    syncml::engine::ServerPhasePolicy policy;
    policy.failOnRejectedStatus = true;
    policy.emptySyncWhenDone = true;
    return Cycle::ServerPhase(*this, buf, len, reply, done, policy);
}

int CSyncMLAgent_Originator::ParseLastMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    syncml::engine::PeerMessage msg;
    if (!Cycle::Open(*this, buf, len, msg)) return 0;
    CSyncMLEmtSyncBody* out = Cycle::BeginReply(*this, msg, reply);
    if (out == nullptr) return 0;
    // A client sends the Map for the PC's adds after the PC's final package:
    // its statuses complete the PC's items and its identifiers are recorded,
    // so later changes to those items reach the phone's own uids.
    if (!Cycle::Dispatch(*this, *msg.body, out, nullptr, syncml::engine::kClosingMessage)) return 0;
    // As in the server phase, a rejected status of the phone ends the session
    // (so that Sync() never reports success next to a failing GetLastError()).
    if (m_nLastStatus != 200 && m_nLastStatus != 212)
        return Cycle::Fail(*this, syncml::ErrorCode::kPeerRefused, "status " + std::to_string(m_nLastStatus));
    out->m_bFinal = true;
    return 1;
}
