// CSyncMLAgent_Originator's exchange of changes: the message loop, the
// server-phase message (one kind of the PC's pending changes per message,
// measured linearly) and the answer to the phone's closing message.
#include <memory>

#include "syncml/agent_originator.h"
#include "syncml/elements.h"

namespace {

// Sends the XML text of a document; 1 when the host accepted it.
template <class Agent>
int SendDocument(Agent& agent, CSyncMLEmtSyncML& doc) {
    int n = 0;
    const char* xml = doc.MakeXML(n);
    if (xml == nullptr || n < 2) return 0;
    return agent.WriteMsg(reinterpret_cast<unsigned char*>(const_cast<char*>(xml)), n - 1) ? 1 : 0;
}

}  // namespace

int CSyncMLAgent_Originator::Synchronization() {
    bool clientDone = false;
    bool serverDone = false;
    for (;;) {
        int len = 0;
        unsigned char* buf = _PrepareRevBuf(len);
        if (buf == nullptr) return 0;
        if (!ReadMsg(buf, len)) return 0;

        auto reply = std::make_unique<CSyncMLEmtSyncML>();
        DeclareSyncML(*reply);
        if (!clientDone) {
            if (!ParseSyncMsgClient(buf, len, *reply, clientDone)) return 0;
        } else if (!serverDone) {
            if (!ParseSyncMsgServer(buf, len, *reply, serverDone)) return 0;
        } else {
            // The phone's closing message: its answer is the last message of the session.
            if (!ParseLastMsg(buf, len, *reply)) return 0;
            return SendDocument(*this, *reply);
        }
        if (!SendDocument(*this, *reply)) return 0;
        // An abort is honoured between round trips, after the reply went out.
        if (_IsAbort()) return 0;
    }
}

int CSyncMLAgent_Originator::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    if (buf == nullptr || len < 1) return 0;
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncHdr* header = doc.GetSyncHdr();
    if (header == nullptr) return 0;

    // The probe mirrors the reply one candidate ahead and only measures: it is
    // never sent, consumes no command number and changes nothing.
    auto probe = std::make_unique<CSyncMLEmtSyncML>();
    DeclareSyncML(*probe);
    if (!ParseHeader(header, reply)) return 0;
    ParseHeader(header, *probe);
    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (body == nullptr) return 0;
    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    CSyncMLEmtSyncBody* probeBody = probe->CreateSyncBody();
    if (out == nullptr || probeBody == nullptr) return 0;
    MakeReplyHeader(out, true);
    MakeReplyHeader(probeBody, false);

    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        int ok = 0;
        if (tag == "Status") {
            ok = _ParseStatusEmt(cmd);
        } else if (tag == "Alert") {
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
    // A status of the phone rejected a command of the PC: the session ends.
    if (m_nLastStatus != 200 && m_nLastStatus != 212) return 0;
    if (m_pCurDB == nullptr) return 0;

    const int changed = m_pCurDB->GetNumberOfChanged();
    CSyncMLEmtSync* sync = out->AddSync();
    CSyncMLEmtSync* probeSync = probeBody->AddSync();
    if (sync == nullptr || probeSync == nullptr) return 0;
    for (CSyncMLEmtSync* s : {sync, probeSync}) {
        s->SetCmdID(m_nCmdID);
        if (CSyncMLEmtTarget* t = s->CreateTarget()) t->SetLoc(m_strSourceDB.c_str(), m_strSourceDBName.c_str());
        if (CSyncMLEmtSource* src = s->CreateSource()) src->SetLoc(m_strTargetDB.c_str(), m_strTargetDBName.c_str());
    }
    const int syncID = m_nCmdID++;
    if (changed <= 0) {
        // Nothing left: an empty Sync and Final end the PC's package.
        out->m_bFinal = true;
        done = true;
        return 1;
    }

    _SetWriteProgress(m_pCurDB->GetPreAddCount() + m_pCurDB->GetPreModifyCount(), m_pCurDB->GetPreDelCount());
    if (!m_bNoNumberOfChanges) {
        sync->SetNumberOfChanges(changed);
        probeSync->SetNumberOfChanges(changed);
    }
    m_statusWait.Add(m_nMsgID, syncID, "Sync", 200);

    return _SendNextBatch(*probe, sync, probeSync, out, done);
}

int CSyncMLAgent_Originator::ParseLastMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    if (buf == nullptr || len < 1) return 0;
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncHdr* header = doc.GetSyncHdr();
    if (header == nullptr) return 0;
    if (!ParseHeader(header, reply)) return 0;
    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (body == nullptr) return 0;
    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    if (out == nullptr) return 0;
    if (!MakeReplyHeader(out, true)) return 0;

    // A client sends the Map for the PC's adds after the PC's final package:
    // its statuses complete the PC's items and its identifiers are recorded,
    // so later changes to those items reach the phone's own uids.
    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        if (tag == "Status") {
            if (!_ParseStatusEmt(cmd)) return 0;
        } else if (tag == "Map") {
            if (!_ParseMapEmt(cmd, out, false, true)) return 0;
        }
    }
    // As in the server phase, a rejected status of the phone ends the session
    // (so that Sync() never reports success next to a failing GetLastError()).
    if (m_nLastStatus != 200 && m_nLastStatus != 212) return 0;
    out->m_bFinal = true;
    return 1;
}
