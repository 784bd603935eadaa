// The client phase: one phone message of its changes per round, answered with
// statuses and, until the phone's package ends, an Alert 222 for the next one.
#include "engine/cycle.h"

using syncml::engine::Cycle;

int CSyncMLAgent_Recipient::ParseSyncMsgClient(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    syncml::engine::PeerMessage msg;
    if (!Cycle::Open(*this, buf, len, msg)) return 0;
    CSyncMLEmtSyncBody* out = Cycle::BeginReply(*this, msg, reply);
    if (out == nullptr) return 0;
    // A failing handler, or a command not taken here (a Put), ends the parse.
    if (!Cycle::Dispatch(*this, *msg.body, out, nullptr, syncml::engine::kChangePhase)) return 0;

    if (msg.body->m_bFinal) {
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
