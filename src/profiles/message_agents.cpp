// The message-store agents: CNokia_Message_Agent (notification push, SyncML
// 1.2) and CNokia_Message_Agent11 (PC-opened, SyncML 1.1). Both address the
// Item of each Add to the phone their own way; the rest is the originator's.
#include "engine/cycle.h"
#include "syncml/agent_server.h"

namespace {

constexpr const char* kSanContentType = "application/vnd.syncml.ds.notification";

// The phone's folders of sent and of received messages, and the marks given
// to messages added to them.
constexpr const char* kSentFolder = "./4097/4099";
constexpr const char* kInboxFolder = "./4097/4100";

// The pushed agent's Add: Target and Source = uid, the folder as TargetParent.
void AddressPushed(CSyncMLEmtItem& item, const CxString& uid, const CxString& parent) {
    if (CSyncMLEmtTarget* t = item.CreateTarget()) t->SetLoc(uid.c_str(), "");
    if (CSyncMLEmtSource* s = item.CreateSource()) s->SetLoc(uid.c_str(), "");
    if (!parent.empty()) {
        if (CSyncMLEmtTargetParent* p = item.CreateTargetParent()) p->SetLoc(parent.c_str(), "");
    }
}

// The 1.1 agent's Add: Target and Source = uid, and a Mark for the sent and inbox folders.
void AddressMarked(CSyncMLEmtItem& item, const CxString& uid, const CxString& /*parent*/) {
    if (CSyncMLEmtTarget* t = item.CreateTarget()) t->SetLoc(uid.c_str(), "");
    if (CSyncMLEmtSource* s = item.CreateSource()) s->SetLoc(uid.c_str(), "");
    const char* mark = nullptr;
    if (uid.find(kSentFolder) != CxString::npos) {
        mark = "send";
    } else if (uid.find(kInboxFolder) != CxString::npos) {
        mark = "read";
    }
    if (mark != nullptr) {
        if (CSyncMLEmtMeta* meta = item.CreateMeta()) meta->AddMetInf("Mark", mark);
    }
}

// The originator's server phase with the agent's own Add addressing.
syncml::engine::ServerPhasePolicy MessagePhase(syncml::engine::AddAddressing addressing) {
    syncml::engine::ServerPhasePolicy policy;
    policy.failOnRejectedStatus = true;
    policy.emptySyncWhenDone = true;
    policy.addressing = addressing;
    return policy;
}

}  // namespace

// ---- CNokia_Message_Agent ----

CNokia_Message_Agent::CNokia_Message_Agent() = default;
CNokia_Message_Agent::CNokia_Message_Agent(const CNokia_Message_Agent& other) = default;
CNokia_Message_Agent& CNokia_Message_Agent::operator=(const CNokia_Message_Agent& other) = default;
CNokia_Message_Agent::~CNokia_Message_Agent() = default;

int CNokia_Message_Agent::ReadMsg(unsigned char*& buf, int& len) {
    return _ReadMsgVariant(SYNCML_MSG_NOKIA_MESSAGE, buf, len);
}

int CNokia_Message_Agent::WriteMsg(unsigned char* xml, int len) {
    return _WriteMsgVariant(SYNCML_MSG_NOKIA_MESSAGE, xml, len);
}

int CNokia_Message_Agent::EncodeSAN(unsigned char*& pkg, int& len) {
    if (m_san.GetVersion() == 0) m_san.SetVersion(12);
    pkg = nullptr;
    len = 0;
    return m_san.EncodeData(pkg, len) ? 1 : 0;
}

int CNokia_Message_Agent::WriteSAN(unsigned char* pkg, int len) { return _PushSAN(pkg, len, kSanContentType); }

void CNokia_Message_Agent::AssignSan(CSAN_Encoder* src) {
    // Assigning the agent's own package would clear it before reading it:
    // it keeps its values instead.
    if (src == &m_san) return;
    m_san.Reset();
    if (src == nullptr) return;
    m_san.SetDigestValue(src->GetDigestValue(), 16);
    m_san.SetUIMode(static_cast<unsigned char>(src->GetUIMode()));
    if (src->IsInitiator()) m_san.SetServerInitiator();
    m_san.SetServerURI(src->GetServerURI());
    if (src->GetSyncType(0) != -1) {
        m_san.CreateSyncItem(src->GetSyncType(0), src->GetContentType(0), src->GetServerDatabaseURI(0));
    }
}

int CNokia_Message_Agent::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    return syncml::engine::Cycle::ServerPhase(*this, buf, len, reply, done, MessagePhase(&AddressPushed));
}

// ---- CNokia_Message_Agent11 ----

CNokia_Message_Agent11::CNokia_Message_Agent11() = default;
CNokia_Message_Agent11::CNokia_Message_Agent11(const CNokia_Message_Agent11& other) = default;
CNokia_Message_Agent11& CNokia_Message_Agent11::operator=(const CNokia_Message_Agent11& other) = default;
CNokia_Message_Agent11::~CNokia_Message_Agent11() = default;

int CNokia_Message_Agent11::ReadMsg(unsigned char*& buf, int& len) {
    return _ReadMsgVariant(SYNCML_MSG_NOKIA_MESSAGE, buf, len);
}

int CNokia_Message_Agent11::WriteMsg(unsigned char* xml, int len) {
    return _WriteMsgVariant(SYNCML_MSG_NOKIA_MESSAGE, xml, len);
}

int CNokia_Message_Agent11::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    return syncml::engine::Cycle::ServerPhase(*this, buf, len, reply, done, MessagePhase(&AddressMarked));
}
