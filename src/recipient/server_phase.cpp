// The server phase: each round answers the phone's statuses and maps and adds
// the next batch of the PC's pending changes (deletes, then replaces, then
// adds), as many as fit into the message and the per-message caps; large
// objects go out in chunks of m_nMaxObjSize, one chunk per message.
#include <cstdio>
#include <memory>

#include "agent/diagnostic_files.h"
#include "recipient/probe_meter.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

namespace {

// Status code given when pending changes can never be sent: a change does not
// fit into a message even alone ("request entity too large").
constexpr int kUnsendable = 413;

struct DeleteArray {
    void operator()(unsigned char* p) const { delete[] p; }
};

// Fills one outgoing Add or Replace: CmdID, Meta Type (and Size on a first
// chunk), one Item addressed by uid (Source for an Add, Target for a Replace)
// holding the wrapped part, MoreData when bytes remain after it.
void FillChange(CSyncMLEmtChange& cmd, bool add, int cmdID, const CxString& type, bool sizeMeta, int fullLength,
                const CxString& uid, const unsigned char* packed, int packedLen, bool more) {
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
    if (add) {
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

int CSyncMLAgent_Recipient::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    if (buf == nullptr || len < 1) return 0;
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncHdr* header = doc.GetSyncHdr();
    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (header == nullptr || body == nullptr) return 0;

    // The probe mirrors the reply one candidate ahead and only measures: it is
    // never sent and consumes no command number.
    auto probe = std::make_unique<CSyncMLEmtSyncML>();
    DeclareSyncML(*probe);
    if (!ParseHeader(header, reply)) return 0;
    ParseHeader(header, *probe);
    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    CSyncMLEmtSyncBody* probeBody = probe->CreateSyncBody();
    if (out == nullptr || probeBody == nullptr) return 0;
    MakeReplyHeader(out, true);
    MakeReplyHeader(probeBody, false);

    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        if (tag == "Status") {
            _ParseStatusEmt(cmd);
            continue;
        }
        int ok = 0;
        if (tag == "Alert") {
            ok = _ParseAlertEmt(cmd, out, true) && (_ParseAlertEmt(cmd, probeBody, false), true);
        } else if (tag == "Get") {
            ok = _ParseGetEmt(cmd, out, true) && (_ParseGetEmt(cmd, probeBody, false), true);
        } else if (tag == "Results") {
            ok = _ParseResultsEmt(cmd, out, true) && (_ParseResultsEmt(cmd, probeBody, false), true);
        } else if (tag == "Sync") {
            ok = _ParseSyncEmt(cmd, out, true);
            if (ok) {
                // The probe answers the phone's changes again without applying them.
                m_bApplyChanges = false;
                _ParseSyncEmt(cmd, probeBody, false);
                m_bApplyChanges = true;
            }
        } else if (tag == "Map") {
            ok = _ParseMapEmt(cmd, out, false, true) && (_ParseMapEmt(cmd, probeBody, true, false), true);
        }
        if (!ok) return 0;
    }

    // A status of this session failed its check: no further changes are sent.
    if (m_nLastStatus != 200 || m_pCurDB == nullptr || m_pCurDB->GetNumberOfChanged() == 0) {
        out->m_bFinal = true;
        done = true;
        return 1;
    }

    _SetWriteProgress(m_pCurDB->GetPreAddCount() + m_pCurDB->GetPreModifyCount(), m_pCurDB->GetPreDelCount());
    CSyncMLEmtSync* sync = out->AddSync();
    CSyncMLEmtSync* probeSync = probeBody->AddSync();
    if (sync == nullptr || probeSync == nullptr) return 0;
    for (CSyncMLEmtSync* s : {sync, probeSync}) {
        if (CSyncMLEmtTarget* t = s->CreateTarget()) t->SetLoc(m_strSourceDB.c_str(), m_strSourceDBName.c_str());
        if (CSyncMLEmtSource* src = s->CreateSource()) src->SetLoc(m_strTargetDB.c_str(), m_strTargetDBName.c_str());
        s->SetCmdID(m_nCmdID);
        if (!m_bNoNumberOfChanges) s->SetNumberOfChanges(m_pCurDB->GetNumberOfChanged());
    }
    m_statusWait.Add(m_nMsgID, m_nCmdID, "Sync", 200);
    ++m_nCmdID;

    return _SendNextBatch(*probe, sync, probeSync, out, done);
}

int CSyncMLAgent_Recipient::_SendNextBatch(CSyncMLEmtSyncML& probe, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                                           CSyncMLEmtSyncBody* out, bool& done) {
    ProbeMeter meter(*this, probe);
    if (!meter.Start()) return 0;
    int sent = 0;
    // One kind per message; a kind with pending items but nothing sent would
    // repeat for ever, so it ends the session (413).
    if (m_pCurDB->GetPreDelCount() > 0) {
        if (!_SendPendingDeletes(sync, probeSync, meter, sent)) return 0;
        return sent > 0 ? 1 : _FailUnsendable("Delete");
    }
    if (m_pCurDB->GetPreModifyCount() > 0) {
        if (!_SendPendingChanges(false, sync, probeSync, meter, sent)) return 0;
        return sent > 0 ? 1 : _FailUnsendable("Replace");
    }
    if (m_pCurDB->GetPreAddCount() > 0) {
        if (!_SendPendingChanges(true, sync, probeSync, meter, sent)) return 0;
        return sent > 0 ? 1 : _FailUnsendable("Add");
    }
    // Only items still arriving from the phone or restored from the backup remain.
    out->m_bFinal = true;
    done = true;
    return 1;
}

int CSyncMLAgent_Recipient::_SendPendingDeletes(CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync, ProbeMeter& meter,
                                                int& sent) {
    const int count = m_pCurDB->GetPreDelCount();
    for (int i = 0; i < count; ++i) {
        CxString uid;
        if (!m_pCurDB->GetPreDelItem(i, uid)) break;
        CSyncMLEmtDelete* candidate = probeSync->AddDelete();
        if (candidate == nullptr) return 0;
        FillDelete(*candidate, m_nCmdID, m_strCTType, uid);
        meter.Grow(*candidate);
        if ((m_nMaxDeleteItem != -1 && i >= m_nMaxDeleteItem) || meter.Exceeds()) break;

        CSyncMLEmtDelete* del = sync->AddDelete();
        if (del == nullptr) return 0;
        FillDelete(*del, m_nCmdID, m_strCTType, uid);
        m_statusWait.Add(m_nMsgID, m_nCmdID, "Delete", 200);
        ++m_nCmdID;
        ++sent;
    }
    return 1;
}

int CSyncMLAgent_Recipient::_SendPendingChanges(bool add, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                                                ProbeMeter& meter, int& sent) {
    const int count = add ? m_pCurDB->GetPreAddCount() : m_pCurDB->GetPreModifyCount();
    const int cap = add ? m_nMaxAddItem : m_nMaxReplaceItem;
    const char* name = add ? "Add" : "Replace";
    for (int i = 0; i < count; ++i) {
        CxString uid;
        CxString parent;  // the parent of an added item is not sent
        const char* data = nullptr;
        int length = 0;
        const int found = add ? m_pCurDB->GetPreAddItem(i, uid, data, length, parent)
                              : m_pCurDB->GetPreModifyItem(i, uid, data, length);
        if (!found) break;

        // The candidate: a chunk of a large object (looked at only), or the whole data.
        const bool chunked = m_nMaxObjSize != -1 && length > m_nMaxObjSize;
        const char* part = data;
        int partLen = length;
        bool first = false;
        int remaining = 0;
        if (chunked && !m_pCurDB->SetWriteMoreData(uid, part, partLen, m_nMaxObjSize, first, remaining, true)) break;
        // A chunk without bytes (an object size below one byte) would never
        // finish its object: nothing is sent, which ends the session below.
        if (chunked && partLen < 1) break;
        int packedLen = 0;
        std::unique_ptr<unsigned char[], DeleteArray> packed(
            _SyncML_PackCData(reinterpret_cast<unsigned char*>(const_cast<char*>(part)), partLen, packedLen));
        const bool more = chunked && remaining > 0;

        CSyncMLEmtChange* candidate = add ? static_cast<CSyncMLEmtChange*>(probeSync->AddAdd())
                                          : static_cast<CSyncMLEmtChange*>(probeSync->AddReplace());
        if (candidate == nullptr) return 0;
        FillChange(*candidate, add, m_nCmdID, m_strCTType, chunked && first, length, uid, packed.get(), packedLen,
                   more);
        meter.Grow(*candidate);
        if ((cap != -1 && i >= cap) || meter.Exceeds()) break;

        // The same command into the reply; now the item's send offset advances.
        if (chunked) {
            m_pCurDB->SetWriteMoreData(uid, part, partLen, m_nMaxObjSize, first, remaining, false);
            if (first) m_bMoreData = true;
        }
        CSyncMLEmtChange* cmd = add ? static_cast<CSyncMLEmtChange*>(sync->AddAdd())
                                    : static_cast<CSyncMLEmtChange*>(sync->AddReplace());
        if (cmd == nullptr) return 0;
        FillChange(*cmd, add, m_nCmdID, m_strCTType, chunked && first, length, uid, packed.get(), packedLen, more);
        ++sent;
        if (more) {
            // One chunk per message; the phone answers it with 213.
            m_statusWait.Add(m_nMsgID, m_nCmdID, name, 213);
            ++m_nCmdID;
            break;
        }
        m_statusWait.Add(m_nMsgID, m_nCmdID, name, add ? 201 : 200);
        ++m_nCmdID;
        if (m_bMoreData) {
            // The final part of a large object ends its message.
            m_bMoreData = false;
            break;
        }
    }
    return 1;
}

int CSyncMLAgent_Recipient::_FailUnsendable(const char* kind) {
    // Without this, every later message would go out without the change and
    // the session would never end.
    m_nLastStatus = kUnsendable;
    char line[200];
    std::snprintf(line, sizeof line,
                  "ERROR (CSyncMLAgent_Recipient::ParseSyncMsgServer) : pending %s does not fit into a message of %d bytes",
                  kind, m_nMaxMsgSize);
    syncml::agent::LogAgentError(*m_pEnv, line);
    return 0;
}
