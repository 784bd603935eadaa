// The profiles built on the Recipient engine: Samsung ZV30, D830 (opaque-data
// repair of every received message) and U600 (the PC opens the session as the
// Originator does, with Basic credentials, through the shared routines).
#include "agent/cdata.h"
#include "engine/initial_package.h"
#include "syncml/agent_profiles.h"

using syncml::engine::Initial;

// The Recipient engine's behaviour is used unchanged.
CSSZV30_SyncML_Agent::CSSZV30_SyncML_Agent() = default;
CSSZV30_SyncML_Agent::CSSZV30_SyncML_Agent(const CSSZV30_SyncML_Agent& other) = default;
CSSZV30_SyncML_Agent& CSSZV30_SyncML_Agent::operator=(const CSSZV30_SyncML_Agent& other) = default;
CSSZV30_SyncML_Agent::~CSSZV30_SyncML_Agent() = default;

CSSD830_SyncML_Agent::CSSD830_SyncML_Agent() = default;
CSSD830_SyncML_Agent::CSSD830_SyncML_Agent(const CSSD830_SyncML_Agent& other) = default;
CSSD830_SyncML_Agent& CSSD830_SyncML_Agent::operator=(const CSSD830_SyncML_Agent& other) = default;
CSSD830_SyncML_Agent::~CSSD830_SyncML_Agent() = default;

// Every received message is repaired in place before it is parsed, and its length stays the same.
void CSSD830_SyncML_Agent::Special_Patch(unsigned char* buf, int len) {
    syncml::agent::PatchOpaqueTerminators(buf, len);
}

// m_strInitCred starts as kDefaultCredential, the same default the setter falls back to.
CU600_SyncML_Agent::CU600_SyncML_Agent() : m_strInitCred(kDefaultCredential) {}
CU600_SyncML_Agent::CU600_SyncML_Agent(const CU600_SyncML_Agent& other) = default;
CU600_SyncML_Agent& CU600_SyncML_Agent::operator=(const CU600_SyncML_Agent& other) = default;
CU600_SyncML_Agent::~CU600_SyncML_Agent() = default;

void CU600_SyncML_Agent::SetInitCredential(const char* b64) {
    m_strInitCred = (b64 == nullptr || *b64 == 0) ? kDefaultCredential : b64;
}

// The stored credential goes into the SyncML 1.1 first message as its Basic credentials.
int CU600_SyncML_Agent::PrepareInitMsg(CSyncMLEmtSyncML& doc) {
    return Initial::FirstMessage(*this, doc, "1.1", "SyncML/1.1", m_strInitCred.c_str(), true);
}

// The session is opened by the PC through the shared initial routine, not by the Recipient's
// waiting for the phone.
int CU600_SyncML_Agent::Initialization() { return Initial::Run(*this); }

int CU600_SyncML_Agent::ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    // The phone's answer is read with the PC-opened policy, matching the session that
    // Initialization opened.
    return Initial::ReadPackage(*this, buf, len, reply, syncml::engine::kPcOpened);
}
