// The server-phase message of the message-store agents: the originator's
// exchange (answer the phone's message, then one kind of the PC's pending
// changes within the size and the caps), with the agent's own addressing of
// the Item of each Add. Deletes and Replaces are the recipient's.
#pragma once

#include <cstdio>
#include <memory>

#include "recipient/probe_meter.h"
#include "syncml/agent_server.h"
#include "syncml/elements.h"

namespace syncml::server {

// Holds no state of its own: every value it reads or counts lives in the Agent passed in.
struct MessageServerPhase {
    // Addressing(CSyncMLEmtItem& item, const CxString& uid, const CxString& parent)
    // fills the Item's Target, Source, TargetParent and Item Meta of one Add.
    // Same contract as CSyncMLAgent_Originator::ParseSyncMsgServer.
    template <class Agent, class Addressing>
    static int Run(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done, Addressing address);

private:
    // Releases the buffer returned by _SyncML_PackCData with delete[].
    struct DeleteArray {
        void operator()(unsigned char* p) const { delete[] p; }
    };

    // The pending Adds of one message, as the recipient sends them but addressed by `address`.
    template <class Agent, class Addressing>
    static int SendAdds(Agent& a, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                        typename Agent::ProbeMeter& meter, int& sent, Addressing& address);

    // One outgoing Add: CmdID, command Meta Type (and Size on a first chunk),
    // one Item addressed by `address` holding the wrapped part, MoreData when
    // bytes remain after it.
    template <class Addressing>
    static void FillAdd(CSyncMLEmtAdd& cmd, int cmdID, const CxString& type, bool sizeMeta, int fullLength,
                        const CxString& uid, const CxString& parent, const unsigned char* packed, int packedLen,
                        bool more, Addressing& address) {
        cmd.SetCmdID(cmdID);
        if (CSyncMLEmtMeta* meta = cmd.CreateMeta()) {
            meta->AddMetInf("Type", type.c_str());
            // Size is the whole object's length, not the chunk's, and only a first chunk carries
            // it. For example, a 2500-byte object split into 1000-byte chunks has Size 2500 on its
            // first Add and none on later ones.
            if (sizeMeta) {
                char size[16];
                std::snprintf(size, sizeof size, "%d", fullLength);
                meta->AddMetInf("Size", size);
            }
        }
        // If no Item can be added, the Add keeps its CmdID and Meta but has no Item.
        CSyncMLEmtItem* item = cmd.AddItem();
        if (item == nullptr) return;
        address(*item, uid, parent);
        // A null or empty packed buffer leaves the Item without Data.
        if (packed != nullptr && packedLen > 0) item->SetData(reinterpret_cast<const char*>(packed), packedLen);
        item->m_bMoreData = more;
    }
};

template <class Agent, class Addressing>
int MessageServerPhase::Run(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done,
                            Addressing address) {
    if (buf == nullptr || len < 1) return 0;
    // Parses into a local document, so a parse failure returns 0 before reply is touched.
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncHdr* header = doc.GetSyncHdr();
    if (header == nullptr) return 0;

    // The probe mirrors the reply one candidate ahead and only measures.
    auto probe = std::make_unique<CSyncMLEmtSyncML>();
    // The probe is declared and given a header like reply's, so its measured size tracks what
    // reply will hold.
    a.DeclareSyncML(*probe);
    // Only the reply's header result decides failure; the probe's is ignored.
    if (!a.ParseHeader(header, reply)) return 0;
    a.ParseHeader(header, *probe);
    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (body == nullptr) return 0;
    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    CSyncMLEmtSyncBody* probeBody = probe->CreateSyncBody();
    if (out == nullptr || probeBody == nullptr) return 0;
    a.MakeReplyHeader(out, true);
    a.MakeReplyHeader(probeBody, false);

    // Each command is parsed into out with true, then into the probe with false. The probe pass
    // runs only if the reply pass succeeded, and the comma operator discards its result. A tag not
    // listed here leaves ok at 0, so any unknown command fails the whole message.
    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        int ok = 0;
        if (tag == "Status") {
            ok = a._ParseStatusEmt(cmd);
        } else if (tag == "Alert") {
            ok = a._ParseAlertEmt(cmd, out, true) && (a._ParseAlertEmt(cmd, probeBody, false), true);
        } else if (tag == "Get") {
            ok = a._ParseGetEmt(cmd, out, true) && (a._ParseGetEmt(cmd, probeBody, false), true);
        } else if (tag == "Results") {
            ok = a._ParseResultsEmt(cmd, out, true) && (a._ParseResultsEmt(cmd, probeBody, false), true);
        } else if (tag == "Sync") {
            ok = a._ParseSyncEmt(cmd, out, true);
            if (ok) {
                // Incoming changes must be applied to the store once, so the probe pass runs with
                // m_bApplyChanges cleared, and the flag is set to true again afterwards.
                a.m_bApplyChanges = false;
                a._ParseSyncEmt(cmd, probeBody, false);
                a.m_bApplyChanges = true;
            }
        } else if (tag == "Map") {
            ok = a._ParseMapEmt(cmd, out, false, true) && (a._ParseMapEmt(cmd, probeBody, true, false), true);
        }
        if (!ok) return 0;
    }
    // The status last recorded by the parsed commands must be 200 or 212.
    if (a.m_nLastStatus != 200 && a.m_nLastStatus != 212) return 0;
    CSyncMLDB_CT* db = a.m_pCurDB;
    if (db == nullptr) return 0;

    const int changed = db->GetNumberOfChanged();
    CSyncMLEmtSync* sync = out->AddSync();
    CSyncMLEmtSync* probeSync = probeBody->AddSync();
    if (sync == nullptr || probeSync == nullptr) return 0;
    // Both Syncs share one CmdID and swap the agent's roles: Target is the agent's source
    // database, Source its target database.
    for (CSyncMLEmtSync* s : {sync, probeSync}) {
        s->SetCmdID(a.m_nCmdID);
        if (CSyncMLEmtTarget* t = s->CreateTarget()) t->SetLoc(a.m_strSourceDB.c_str(), a.m_strSourceDBName.c_str());
        if (CSyncMLEmtSource* src = s->CreateSource()) {
            src->SetLoc(a.m_strTargetDB.c_str(), a.m_strTargetDBName.c_str());
        }
    }
    // The Sync's CmdID is used up even when no changes follow.
    const int syncID = a.m_nCmdID++;
    // With nothing pending, an empty final Sync ends the session.
    if (changed <= 0) {
        out->m_bFinal = true;
        done = true;
        return 1;
    }

    // Adds and modifies count as writes; deletes are counted separately.
    a._SetWriteProgress(db->GetPreAddCount() + db->GetPreModifyCount(), db->GetPreDelCount());
    if (!a.m_bNoNumberOfChanges) {
        sync->SetNumberOfChanges(changed);
        probeSync->SetNumberOfChanges(changed);
    }
    a.m_statusWait.Add(a.m_nMsgID, syncID, "Sync", 200);

    // The meter measures the probe; if it cannot start, nothing is sent.
    typename Agent::ProbeMeter meter(a, *probe);
    if (!meter.Start()) return 0;
    int sent = 0;
    // Only one kind of change goes in a message, checked in the order deletes, replaces, adds. The
    // message is then left non-final and done unchanged. When nothing fitted, _FailUnsendable
    // supplies the result.
    if (db->GetPreDelCount() > 0) {
        if (!a._SendPendingDeletes(sync, probeSync, meter, sent)) return 0;
        return sent > 0 ? 1 : a._FailUnsendable("Delete");
    }
    if (db->GetPreModifyCount() > 0) {
        if (!a._SendPendingChanges(false, sync, probeSync, meter, sent)) return 0;
        return sent > 0 ? 1 : a._FailUnsendable("Replace");
    }
    if (db->GetPreAddCount() > 0) {
        if (!SendAdds(a, sync, probeSync, meter, sent, address)) return 0;
        return sent > 0 ? 1 : a._FailUnsendable("Add");
    }
    // Reached only when changed is positive but none of the three pending counts is.
    out->m_bFinal = true;
    done = true;
    return 1;
}

template <class Agent, class Addressing>
int MessageServerPhase::SendAdds(Agent& a, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                                 typename Agent::ProbeMeter& meter, int& sent, Addressing& address) {
    CSyncMLDB_CT* db = a.m_pCurDB;
    // The count is read once; a failing item lookup stops the loop early, keeping what was already
    // sent.
    const int count = db->GetPreAddCount();
    for (int i = 0; i < count; ++i) {
        CxString uid;
        CxString parent;
        const char* data = nullptr;
        int length = 0;
        if (!db->GetPreAddItem(i, uid, data, length, parent)) break;

        // The candidate: a chunk of a large object (looked at only), or the whole data.
        const bool chunked = a.m_nMaxObjSize != -1 && length > a.m_nMaxObjSize;
        const char* part = data;
        int partLen = length;
        bool first = false;
        int remaining = 0;
        // The final true only looks at the next chunk without advancing; the same call with false
        // at the commit step advances it.
        if (chunked && !db->SetWriteMoreData(uid, part, partLen, a.m_nMaxObjSize, first, remaining, true)) break;
        if (chunked && partLen < 1) break;
        int packedLen = 0;
        std::unique_ptr<unsigned char[], DeleteArray> packed(
            a._SyncML_PackCData(reinterpret_cast<unsigned char*>(const_cast<char*>(part)), partLen, packedLen));
        const bool more = chunked && remaining > 0;

        // The candidate goes into the probe first, and the meter grows by it. The loop stops
        // before the real Add when the item cap or the size limit is hit; the rejected candidate
        // stays in the probe, which is only measured.
        CSyncMLEmtAdd* candidate = probeSync->AddAdd();
        if (candidate == nullptr) return 0;
        FillAdd(*candidate, a.m_nCmdID, a.m_strCTType, chunked && first, length, uid, parent, packed.get(),
                packedLen, more, address);
        meter.Grow(*candidate);
        // With m_nMaxAddItem 3, items 0, 1 and 2 pass and i == 3 stops, so at most 3 Adds are
        // sent.
        if ((a.m_nMaxAddItem != -1 && i >= a.m_nMaxAddItem) || meter.Exceeds()) break;

        // Only an accepted chunk advances the object's chunk state; a first chunk also marks a
        // chunked object as under way.
        if (chunked) {
            db->SetWriteMoreData(uid, part, partLen, a.m_nMaxObjSize, first, remaining, false);
            if (first) a.m_bMoreData = true;
        }
        // The real Add is filled with the same values as the measured candidate, so the reply
        // matches the probe.
        CSyncMLEmtAdd* cmd = sync->AddAdd();
        if (cmd == nullptr) return 0;
        FillAdd(*cmd, a.m_nCmdID, a.m_strCTType, chunked && first, length, uid, parent, packed.get(), packedLen,
                more, address);
        ++sent;
        if (more) {
            // One chunk per message; the phone answers it with 213.
            a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, "Add", 213);
            ++a.m_nCmdID;
            break;
        }
        // A whole item, or the last chunk of one, expects status 201.
        a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, "Add", 201);
        ++a.m_nCmdID;
        // When m_bMoreData is set, this Add finished a chunked object: the flag is cleared and the
        // message ends here.
        if (a.m_bMoreData) {
            a.m_bMoreData = false;
            break;
        }
    }
    return 1;
}

}  // namespace syncml::server
