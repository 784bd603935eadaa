// The client phase: one phone message of its changes per round, answered with
// statuses and, until the phone's package ends, an Alert 222 for the next one.
#include "engine/cycle.h"

namespace syncml::engine {

int Cycle::ClientPhase(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done,
                       const ChangeHandlers* changes) {
    PeerMessage msg;
    if (!Open(a, buf, len, msg)) return 0;
    CSyncMLEmtSyncBody* out = BeginReply(a, msg, reply);
    if (out == nullptr) return 0;
    // A failing handler, or a command not taken here (a Put), ends the parse.
    if (!Dispatch(a, *msg.body, out, nullptr, kChangePhase, changes)) return 0;

    if (msg.body->m_bFinal) {
        done = true;
        return 1;
    }
    CSyncMLEmtAlert* next = out->AddAlert();
    if (next == nullptr) return 0;
    next->SetCmdID(a.m_nCmdID);
    next->SetData(222);
    if (CSyncMLEmtItem* item = next->CreateItem()) {
        if (CSyncMLEmtTarget* t = item->CreateTarget()) t->SetLoc(a.m_strPeerURI.c_str(), a.m_strPeerName.c_str());
        if (CSyncMLEmtSource* s = item->CreateSource()) s->SetLoc(a.m_strLocalURI.c_str(), a.m_strLocalName.c_str());
    }
    a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, "Alert", 200);
    ++a.m_nCmdID;
    return 1;
}

}  // namespace syncml::engine
