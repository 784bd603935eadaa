// The server phase of every engine: the answer to the phone's message, then
// the Sync that carries the next batch of the PC's pending changes.
#include <memory>

#include "engine/cycle.h"
#include "engine/probe_meter.h"

namespace syncml::engine {

int Cycle::ServerPhase(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done,
                       const ServerPhasePolicy& policy) {
    PeerMessage msg;
    if (!Open(a, buf, len, msg)) return 0;
    auto probe = std::make_unique<CSyncMLEmtSyncML>();
    CSyncMLEmtSyncBody* out = nullptr;
    CSyncMLEmtSyncBody* probeBody = nullptr;
    if (!BeginReplyAndProbe(a, msg, reply, *probe, out, probeBody)) return 0;
    if (!Dispatch(a, *msg.body, out, probeBody, kChangePhase, policy.changes)) return 0;
    if (policy.afterPeerCommands && !policy.afterPeerCommands()) return 0;

    // A Sync of the PC's changes: to the phone's datastore, from the PC's.
    auto addressSync = [&a](CSyncMLEmtSync& sync, int cmdID) {
        if (CSyncMLEmtTarget* t = sync.CreateTarget()) t->SetLoc(a.m_strSourceDB.c_str(), a.m_strSourceDBName.c_str());
        if (CSyncMLEmtSource* s = sync.CreateSource()) s->SetLoc(a.m_strTargetDB.c_str(), a.m_strTargetDBName.c_str());
        sync.SetCmdID(cmdID);
    };
    CSyncMLDB_CT* db = a.m_pCurDB;
    if (policy.failOnRejectedStatus) {
        // A status of the phone rejected a command of the PC: the session ends.
        if (a.m_nLastStatus != 200 && a.m_nLastStatus != 212)
            return Fail(a, ErrorCode::kPeerRefused, "status " + std::to_string(a.m_nLastStatus));
        if (db == nullptr) return Fail(a, ErrorCode::kNoStore);
    }
    const bool rejected = a.m_nLastStatus != 200 && !policy.failOnRejectedStatus;
    const int changed = db != nullptr && !policy.holdChanges ? db->GetNumberOfChanged() : 0;
    // A failed status ends the PC's package: no further changes are sent.
    if (rejected || changed <= 0) {
        if (policy.emptySyncWhenDone && !rejected) {
            CSyncMLEmtSync* sync = out->AddSync();
            if (sync == nullptr || probeBody->AddSync() == nullptr) return 0;
            addressSync(*sync, a.m_nCmdID++);
        }
        out->m_bFinal = true;
        done = true;
        return 1;
    }

    a._SetWriteProgress(db->GetPreAddCount() + db->GetPreModifyCount(), db->GetPreDelCount());
    CSyncMLEmtSync* sync = out->AddSync();
    CSyncMLEmtSync* probeSync = probeBody->AddSync();
    if (sync == nullptr || probeSync == nullptr) return 0;
    for (CSyncMLEmtSync* s : {sync, probeSync}) {
        addressSync(*s, a.m_nCmdID);
        if (!a.m_bNoNumberOfChanges) s->SetNumberOfChanges(changed);
    }
    a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, "Sync", 200);
    ++a.m_nCmdID;
    return SendNextBatch(a, *probe, sync, probeSync, out, done, policy.addressing, policy.reservedBytes);
}

int Cycle::SendNextBatch(Agent& a, CSyncMLEmtSyncML& probe, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                         CSyncMLEmtSyncBody* out, bool& done, AddAddressing addressing, int reservedBytes) {
    Agent::ProbeMeter meter(a, probe, *probeSync, reservedBytes);
    if (!meter.Start()) return 0;
    CSyncMLDB_CT* db = a.m_pCurDB;
    int sent = 0;
    // One kind per message; a kind with pending items but nothing sent would
    // repeat for ever, so it ends the session (413) - unless other datastores
    // took part of this message: then the next one has more room.
    auto sentOrWaits = [&](const char* kind) { return sent > 0 || reservedBytes > 0 ? 1 : FailUnsendable(a, kind); };
    if (db->GetPreDelCount() > 0) {
        if (!SendPendingDeletes(a, sync, probeSync, meter, sent)) return 0;
        return sentOrWaits("Delete");
    }
    if (db->GetPreModifyCount() > 0) {
        if (!SendPendingChanges(a, false, sync, probeSync, meter, sent, addressing)) return 0;
        return sentOrWaits("Replace");
    }
    if (db->GetPreAddCount() > 0) {
        if (!SendPendingChanges(a, true, sync, probeSync, meter, sent, addressing)) return 0;
        return sentOrWaits("Add");
    }
    // Only items still arriving from the phone or restored from the backup remain.
    out->m_bFinal = true;
    done = true;
    return 1;
}

}  // namespace syncml::engine
