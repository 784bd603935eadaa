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

int CGenericDS_SyncML_Agent::Synchronization() {
    syncml::engine::RoundTripPolicy policy;
    policy.closing = syncml::engine::RoundTripPolicy::Closing::UntilFinal;
    policy.serverPackageAfterClientFinal = true;
    policy.maxIdleRounds = kMaxIdleRounds;
    // The client sends all its items: matched with the PC's as in any slow sync.
    policy.slowSyncOnRefresh = [this] { GenericChanges::Modes(*this).Begin(m_pCurDB, syncml::profiles::kSlow); };
    policy.closingMessage = [this](unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
        return ParseClosingMsg(buf, len, reply, done);
    };
    policy.logName = "CGenericDS_SyncML_Agent::Synchronization";
    if (!Cycle::RoundTrips(*this, policy)) return 0;
    if (m_pCurDB != nullptr) GenericChanges::Modes(*this).Finish(*m_pCurDB);
    return 1;
}

int CGenericDS_SyncML_Agent::ParseSyncMsgClient(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    return Cycle::ClientPhase(*this, buf, len, reply, done, &GenericChanges::Handlers());
}

int CGenericDS_SyncML_Agent::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    syncml::profiles::ModeSession& modes = GenericChanges::Modes(*this);
    syncml::engine::ServerPhasePolicy policy;
    policy.changes = &GenericChanges::Handlers();
    // The first server-phase message answers the client's Final: its package is complete.
    policy.afterPeerCommands = [this, &modes] {
        if (m_pCurDB != nullptr) modes.EndClientPackage(*m_pCurDB);
        return 1;
    };
    policy.holdChanges = modes.HoldsChanges();
    return Cycle::ServerPhase(*this, buf, len, reply, done, policy);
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
