// CGenericDS_SyncML_Agent's round trips after the first: the engine's loop
// with the PC's package started in the answer to the phone's last message of
// changes, the client's changes taken as the session's mode says, the
// phone's closing package (Statuses and Map) after the PC's Final read and
// answered until the phone's Final, a slow sync for a phone that refuses the
// PC's Alert with 508, and idle rounds bounded.
#include "engine/cycle.h"
#include "profiles/generic_changes.h"
#include "syncml/agent_profiles.h"

using syncml::engine::Cycle;
using syncml::profiles::GenericChanges;

syncml::engine::RoundTripPolicy GenericChanges::RoundTrips(CGenericDS_SyncML_Agent& agent) {
    engine::RoundTripPolicy policy;
    policy.closing = engine::RoundTripPolicy::Closing::UntilFinal;
    policy.serverPackageAfterClientFinal = true;
    policy.maxIdleRounds = CGenericDS_SyncML_Agent::kMaxIdleRounds;
    // The client sends all its items: matched with the PC's as in any slow sync.
    policy.slowSyncOnRefresh = [&agent] { Modes(agent).Begin(agent.m_pCurDB, kSlow); };
    policy.closingMessage = [&agent](unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
        return agent.ParseClosingMsg(buf, len, reply, done);
    };
    policy.logName = "CGenericDS_SyncML_Agent::Synchronization";
    return policy;
}

int GenericChanges::Finish(CGenericDS_SyncML_Agent& agent) {
    if (agent.m_pCurDB != nullptr) Modes(agent).Finish(*agent.m_pCurDB);
    return 1;
}

syncml::engine::ServerPhasePolicy GenericChanges::ServerPhase(CGenericDS_SyncML_Agent& agent) {
    ModeSession& modes = Modes(agent);
    engine::ServerPhasePolicy policy;
    policy.changes = &Handlers();
    // The first server-phase message answers the client's Final: its package is complete.
    policy.afterPeerCommands = [&agent, &modes] {
        if (agent.m_pCurDB != nullptr) modes.EndClientPackage(*agent.m_pCurDB);
        return 1;
    };
    policy.holdChanges = modes.HoldsChanges();
    return policy;
}

int CGenericDS_SyncML_Agent::Synchronization() {
    if (!Cycle::RoundTrips(*this, GenericChanges::RoundTrips(*this))) return 0;
    return GenericChanges::Finish(*this);
}

int CGenericDS_SyncML_Agent::ParseSyncMsgClient(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    return Cycle::ClientPhase(*this, buf, len, reply, done, &GenericChanges::Handlers());
}

int CGenericDS_SyncML_Agent::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    return Cycle::ServerPhase(*this, buf, len, reply, done, GenericChanges::ServerPhase(*this));
}

int CGenericDS_SyncML_Agent::ParseClosingMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    syncml::engine::PeerMessage msg;
    if (!Cycle::Open(*this, buf, len, msg)) return 0;
    CSyncMLEmtSyncBody* out = Cycle::BeginReply(*this, msg, reply);
    if (out == nullptr) return 0;
    if (!Cycle::Dispatch(*this, *msg.body, out, nullptr, syncml::engine::kClosingPackage, &GenericChanges::Handlers()))
        return 0;
    // The PC's package was complete already; every answer now ends it again.
    out->m_bFinal = true;
    done = msg.body->m_bFinal;
    return 1;
}
