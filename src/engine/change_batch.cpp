// The builder of the PC's change messages: pending deletes, replaces or adds
// appended one by one while the probe copy of the message stays within the
// message size and the per-message caps; large objects go out in chunks of
// m_nMaxObjSize, one chunk per message.
#include <cstdio>
#include <memory>

#include "agent/diagnostic_files.h"
#include "engine/cycle.h"
#include "engine/probe_meter.h"

namespace syncml::engine {

namespace {

// Status code given when pending changes can never be sent: a change does not
// fit into a message even alone ("request entity too large").
constexpr int kUnsendable = 413;

struct DeleteArray {
    void operator()(unsigned char* p) const { delete[] p; }
};

// Fills one outgoing Add or Replace: CmdID, Meta Type (and Size on a first
// chunk), one Item naming the item (an Add's by `addressing`, or its Source;
// a Replace's Target) holding the wrapped part, MoreData when bytes remain.
void FillChange(CSyncMLEmtChange& cmd, bool add, int cmdID, const CxString& type, bool sizeMeta, int fullLength,
                const CxString& uid, const CxString& parent, const unsigned char* packed, int packedLen, bool more,
                AddAddressing addressing) {
    cmd.SetCmdID(cmdID);
    if (CSyncMLEmtMeta* meta = cmd.CreateMeta()) {
        meta->AddMetInf("Type", type.c_str());
        if (sizeMeta) {
            char size[16];
            std::snprintf(size, sizeof size, "%d", fullLength);
            meta->AddMetInf("Size", size);
        }
    }
    CSyncMLEmtItem* item = cmd.AddItem();
    if (item == nullptr) return;
    if (add && addressing != nullptr) {
        addressing(*item, uid, parent);
    } else if (add) {
        if (CSyncMLEmtSource* s = item->CreateSource()) s->SetLoc(uid.c_str(), "");
    } else {
        if (CSyncMLEmtTarget* t = item->CreateTarget()) t->SetLoc(uid.c_str(), "");
    }
    if (packed != nullptr && packedLen > 0) item->SetData(reinterpret_cast<const char*>(packed), packedLen);
    item->m_bMoreData = more;
}

void FillDelete(CSyncMLEmtDelete& cmd, int cmdID, const CxString& type, const CxString& uid) {
    cmd.SetCmdID(cmdID);
    if (CSyncMLEmtMeta* meta = cmd.CreateMeta()) meta->AddMetInf("Type", type.c_str());
    if (CSyncMLEmtItem* item = cmd.AddItem()) {
        if (CSyncMLEmtTarget* t = item->CreateTarget()) t->SetLoc(uid.c_str(), "");
    }
}

}  // namespace

int Cycle::SendPendingDeletes(Agent& a, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync, Agent::ProbeMeter& meter,
                              int& sent) {
    CSyncMLDB_CT* db = a.m_pCurDB;
    const int count = db->GetPreDelCount();
    for (int i = 0; i < count; ++i) {
        CxString uid;
        if (!db->GetPreDelItem(i, uid)) break;
        CSyncMLEmtDelete* candidate = probeSync->AddDelete();
        if (candidate == nullptr) return 0;
        FillDelete(*candidate, a.m_nCmdID, a.m_strCTType, uid);
        meter.Grow(*candidate);
        if ((a.m_nMaxDeleteItem != -1 && i >= a.m_nMaxDeleteItem) || meter.Exceeds()) break;

        CSyncMLEmtDelete* del = sync->AddDelete();
        if (del == nullptr) return 0;
        FillDelete(*del, a.m_nCmdID, a.m_strCTType, uid);
        a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, "Delete", 200);
        ++a.m_nCmdID;
        ++sent;
    }
    return 1;
}

int Cycle::SendPendingChanges(Agent& a, bool add, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                              Agent::ProbeMeter& meter, int& sent, AddAddressing addressing) {
    CSyncMLDB_CT* db = a.m_pCurDB;
    const int count = add ? db->GetPreAddCount() : db->GetPreModifyCount();
    const int cap = add ? a.m_nMaxAddItem : a.m_nMaxReplaceItem;
    const char* name = add ? "Add" : "Replace";
    for (int i = 0; i < count; ++i) {
        CxString uid;
        CxString parent;
        const char* data = nullptr;
        int length = 0;
        const int found = add ? db->GetPreAddItem(i, uid, data, length, parent)
                              : db->GetPreModifyItem(i, uid, data, length);
        if (!found) break;

        // The candidate: a chunk of a large object (looked at only), or the whole data.
        const bool chunked = a.m_nMaxObjSize != -1 && length > a.m_nMaxObjSize;
        const char* part = data;
        int partLen = length;
        bool first = false;
        int remaining = 0;
        if (chunked && !db->SetWriteMoreData(uid, part, partLen, a.m_nMaxObjSize, first, remaining, true)) break;
        // A chunk without bytes (an object size below one byte) would never
        // finish its object: nothing is sent, which ends the session.
        if (chunked && partLen < 1) break;
        int packedLen = 0;
        std::unique_ptr<unsigned char[], DeleteArray> packed(
            a._SyncML_PackCData(reinterpret_cast<unsigned char*>(const_cast<char*>(part)), partLen, packedLen));
        const bool more = chunked && remaining > 0;

        CSyncMLEmtChange* candidate = add ? static_cast<CSyncMLEmtChange*>(probeSync->AddAdd())
                                          : static_cast<CSyncMLEmtChange*>(probeSync->AddReplace());
        if (candidate == nullptr) return 0;
        FillChange(*candidate, add, a.m_nCmdID, a.m_strCTType, chunked && first, length, uid, parent, packed.get(),
                   packedLen, more, addressing);
        meter.Grow(*candidate);
        if ((cap != -1 && i >= cap) || meter.Exceeds()) break;

        // The same command into the reply; now the item's send offset advances.
        if (chunked) {
            db->SetWriteMoreData(uid, part, partLen, a.m_nMaxObjSize, first, remaining, false);
            if (first) a.m_bMoreData = true;
        }
        CSyncMLEmtChange* cmd = add ? static_cast<CSyncMLEmtChange*>(sync->AddAdd())
                                    : static_cast<CSyncMLEmtChange*>(sync->AddReplace());
        if (cmd == nullptr) return 0;
        FillChange(*cmd, add, a.m_nCmdID, a.m_strCTType, chunked && first, length, uid, parent, packed.get(),
                   packedLen, more, addressing);
        ++sent;
        if (more) {
            // One chunk per message; the phone answers it with 213.
            a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, name, 213);
            ++a.m_nCmdID;
            break;
        }
        a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, name, add ? 201 : 200);
        ++a.m_nCmdID;
        if (a.m_bMoreData) {
            // The final part of a large object ends its message.
            a.m_bMoreData = false;
            break;
        }
    }
    return 1;
}

int Cycle::FailUnsendable(Agent& a, const char* kind) {
    // Without this, every later message would go out without the change and
    // the session would never end.
    a.m_nLastStatus = kUnsendable;
    char line[200];
    std::snprintf(line, sizeof line,
                  "ERROR (CSyncMLAgent_Recipient::ParseSyncMsgServer) : pending %s does not fit into a message of %d bytes",
                  kind, a.m_nMaxMsgSize);
    agent::LogAgentError(*a.m_pEnv, line);
    return Fail(a, ErrorCode::kUnsendable, std::string("a pending ") + kind + " in messages of " +
                                               std::to_string(a.m_nMaxMsgSize) + " bytes");
}

}  // namespace syncml::engine
