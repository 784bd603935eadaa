// The client phase: one phone message of its changes per round, answered with
// statuses and, until the phone's package ends, an Alert 222 for the next one.
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

int CSyncMLAgent_Recipient::ParseSyncMsgClient(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    if (buf == nullptr || len < 1) return 0;
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncHdr* header = doc.GetSyncHdr();
    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (header == nullptr || body == nullptr) return 0;
    if (!ParseHeader(header, reply)) return 0;

    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    if (out == nullptr) return 0;
    MakeReplyHeader(out, true);

    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        int ok = 0;
        if (tag == "Status") {
            ok = _ParseStatusEmt(cmd);
        } else if (tag == "Alert") {
            ok = _ParseAlertEmt(cmd, out, true);
        } else if (tag == "Get") {
            ok = _ParseGetEmt(cmd, out, true);
        } else if (tag == "Results") {
            ok = _ParseResultsEmt(cmd, out, true);
        } else if (tag == "Sync") {
            ok = _ParseSyncEmt(cmd, out, true);
        } else if (tag == "Map") {
            ok = _ParseMapEmt(cmd, out, false, true);
        }
        if (!ok) return 0;  // a failing handler, or a command not taken here (a Put)
    }

    if (body->m_bFinal) {
        done = true;
        return 1;
    }
    CSyncMLEmtAlert* next = out->AddAlert();
    if (next == nullptr) return 0;
    next->SetCmdID(m_nCmdID);
    next->SetData(222);
    if (CSyncMLEmtItem* item = next->CreateItem()) {
        if (CSyncMLEmtTarget* t = item->CreateTarget()) t->SetLoc(m_strPeerURI.c_str(), m_strPeerName.c_str());
        if (CSyncMLEmtSource* s = item->CreateSource()) s->SetLoc(m_strLocalURI.c_str(), m_strLocalName.c_str());
    }
    m_statusWait.Add(m_nMsgID, m_nCmdID, "Alert", 200);
    ++m_nCmdID;
    return 1;
}
