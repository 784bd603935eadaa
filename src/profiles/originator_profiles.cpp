// The profiles built on the Originator engine: Sony Ericsson K750i, Nokia N80
// (unchanged), Motorola Z3 (its receive path), Nokia N73 (SyncML 1.2 and small
// per-message caps) and Samsung E740 (Basic credentials in the first message).
#include "agent/protocol_values.h"
#include "engine/initial_package.h"
#include "syncml/agent_profiles.h"

using syncml::engine::Initial;

// The Originator engine's behaviour is used unchanged for this agent, as it is for
// CNKN80_SyncML_Agent below.
CSEK750I_SyncML_Agent::CSEK750I_SyncML_Agent() = default;
CSEK750I_SyncML_Agent::CSEK750I_SyncML_Agent(const CSEK750I_SyncML_Agent& other) = default;
CSEK750I_SyncML_Agent& CSEK750I_SyncML_Agent::operator=(const CSEK750I_SyncML_Agent& other) = default;
CSEK750I_SyncML_Agent::~CSEK750I_SyncML_Agent() = default;

CNKN80_SyncML_Agent::CNKN80_SyncML_Agent() = default;
CNKN80_SyncML_Agent::CNKN80_SyncML_Agent(const CNKN80_SyncML_Agent& other) = default;
CNKN80_SyncML_Agent& CNKN80_SyncML_Agent::operator=(const CNKN80_SyncML_Agent& other) = default;
CNKN80_SyncML_Agent::~CNKN80_SyncML_Agent() = default;

CMotoZ3_SyncML_Agent::CMotoZ3_SyncML_Agent() = default;
CMotoZ3_SyncML_Agent::CMotoZ3_SyncML_Agent(const CMotoZ3_SyncML_Agent& other) = default;
CMotoZ3_SyncML_Agent& CMotoZ3_SyncML_Agent::operator=(const CMotoZ3_SyncML_Agent& other) = default;
CMotoZ3_SyncML_Agent::~CMotoZ3_SyncML_Agent() = default;

// Messages are received through the SYNCML_MSG_MOTO_Z3 variant of the read path. Writing stays the
// Originator's.
int CMotoZ3_SyncML_Agent::ReadMsg(unsigned char*& buf, int& len) {
    return _ReadMsgVariant(SYNCML_MSG_MOTO_Z3, buf, len);
}

// The PC sends at most one Add and one Replace per message, and at most five Deletes, in messages
// capped at 16384.
CNKN73_SyncML_Agent::CNKN73_SyncML_Agent() {
    m_nMaxAddItem = 1;
    m_nMaxReplaceItem = 1;
    m_nMaxMsgSize = 16384;
    m_nMaxDeleteItem = 5;
}
CNKN73_SyncML_Agent::CNKN73_SyncML_Agent(const CNKN73_SyncML_Agent& other) = default;
CNKN73_SyncML_Agent& CNKN73_SyncML_Agent::operator=(const CNKN73_SyncML_Agent& other) = default;
CNKN73_SyncML_Agent::~CNKN73_SyncML_Agent() = default;

// The first message is SyncML 1.2 and carries no credential.
int CNKN73_SyncML_Agent::PrepareInitMsg(CSyncMLEmtSyncML& doc) {
    return Initial::FirstMessage(*this, doc, "1.2", "SyncML/1.2", nullptr, true);
}

// The server datastore is preferred, with the target datastore as the fallback. An empty reference
// or content type gives 0 and an empty document, though the content type is still set.
int CNKN73_SyncML_Agent::GetDeviceInfo(CxString& devInf, CxString& contentType) {
    devInf.clear();
    contentType = syncml::agent::kDevInfXmlType;
    const CxString& sourceRef = m_strServerDB.empty() ? m_strTargetDB : m_strServerDB;
    if (sourceRef.empty() || m_strCTType.empty()) return 0;
    devInf = syncml::agent::DevInfDocument("1.2", sourceRef, m_strCTType, m_strVerCT);
    return 1;
}

// m_strInitCred starts as kDefaultCredential, so a first message can be built without
// SetInitCredential.
CSSE740_SyncML_Agent::CSSE740_SyncML_Agent() : m_strInitCred(kDefaultCredential) {}
CSSE740_SyncML_Agent::CSSE740_SyncML_Agent(const CSSE740_SyncML_Agent& other) = default;
CSSE740_SyncML_Agent& CSSE740_SyncML_Agent::operator=(const CSSE740_SyncML_Agent& other) = default;
CSSE740_SyncML_Agent::~CSSE740_SyncML_Agent() = default;

void CSSE740_SyncML_Agent::SetInitCredential(const char* b64) {
    // A null or empty argument restores kDefaultCredential instead of clearing the credential.
    m_strInitCred = (b64 == nullptr || *b64 == 0) ? kDefaultCredential : b64;
}

// The stored credential goes into the SyncML 1.1 first message as its Basic credentials.
int CSSE740_SyncML_Agent::PrepareInitMsg(CSyncMLEmtSyncML& doc) {
    return Initial::FirstMessage(*this, doc, "1.1", "SyncML/1.1", m_strInitCred.c_str(), true);
}
