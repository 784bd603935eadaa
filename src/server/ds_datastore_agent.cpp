// CDS_Datastore_Agent: the generic client profile as the agent of one
// datastore of a CDS_Session_Server session. With several datastores the
// session server joins the agents' answers into one message, so the end of
// the session and the bound on idle rounds are decided for the whole message
// there, an agent's changes get the room the agents before it left, and the
// device information names every datastore.
#include <string_view>

#include "agent/protocol_values.h"
#include "engine/cycle.h"
#include "profiles/generic_changes.h"
#include "profiles/server_devinf.h"
#include "server/ds_lane.h"
#include "syncml/ds_session.h"

using syncml::engine::Cycle;
using syncml::profiles::GenericChanges;

CDS_Datastore_Agent::CDS_Datastore_Agent() = default;

CDS_Datastore_Agent::CDS_Datastore_Agent(const CDS_Datastore_Agent& other) : CGenericDS_SyncML_Agent(other) {}

CDS_Datastore_Agent& CDS_Datastore_Agent::operator=(const CDS_Datastore_Agent& other) {
    CGenericDS_SyncML_Agent::operator=(other);  // the session slot stays this agent's own
    return *this;
}

CDS_Datastore_Agent::~CDS_Datastore_Agent() = default;

int CDS_Datastore_Agent::Sync() {
    syncml::server::Lane* lane = m_pLane;
    if (lane != nullptr) syncml::server::LaneStarted(*lane, m_strCTType, m_strVerCT);
    const int result = CGenericDS_SyncML_Agent::Sync();
    if (lane != nullptr) syncml::server::LaneEnded(*lane, result, GetLastErrorText());
    return result;
}

int CDS_Datastore_Agent::Synchronization() {
    syncml::engine::RoundTripPolicy policy = GenericChanges::RoundTrips(*this);
    if (m_pLane != nullptr) {
        syncml::server::Lane* lane = m_pLane;
        policy.sessionOver = [lane] { return syncml::server::LaneSessionOver(*lane); };
        if (syncml::server::LaneIsMulti(*lane)) {
            policy.maxIdleRounds = 0;
            policy.endOnQuietFinal = false;
        }
    }
    if (!Cycle::RoundTrips(*this, policy)) return 0;
    return GenericChanges::Finish(*this);
}

int CDS_Datastore_Agent::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    syncml::engine::ServerPhasePolicy policy = GenericChanges::ServerPhase(*this);
    // A standard client expects a Sync for each of its datastores in the PC's package.
    policy.emptySyncWhenDone = true;
    if (m_pLane != nullptr) policy.reservedBytes = syncml::server::LaneReserved(*m_pLane);
    return Cycle::ServerPhase(*this, buf, len, reply, done, policy);
}

int CDS_Datastore_Agent::GetDeviceInfo(CxString& devInf, CxString& contentType) {
    if (m_pLane == nullptr) return CGenericDS_SyncML_Agent::GetDeviceInfo(devInf, contentType);
    devInf.clear();
    contentType = "application/vnd.syncml-devinf+xml";
    const auto stores = syncml::server::LaneDatastores(*m_pLane);
    if (stores.empty()) return 0;
    const bool v12 = m_strVerProto.find("1.2") != CxString::npos || m_strVerDTD == "1.2";
    devInf = syncml::profiles::ServerDevInf(v12, m_strLocalURI, stores);
    return 1;
}

namespace {

constexpr const char* kNamespace10 = "syncml:SYNCML1.0";
constexpr const char* kDocType10 =
    "<!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.0//EN\" \"http://www.syncml.org/docs/syncml_represent_v10_20001207.dtd\">";

}  // namespace

int CDS_Datastore_Agent::ReadMsg(unsigned char*& buf, int& len) {
    const int ok = CGenericDS_SyncML_Agent::ReadMsg(buf, len);
    if (ok && buf != nullptr && len > 0) {
        const std::string_view text(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
        const std::size_t open = text.find("<VerDTD>");
        const std::size_t close = open == std::string_view::npos ? open : text.find('<', open + 8);
        if (close != std::string_view::npos && close - open - 8 <= 8) {
            std::string_view version = text.substr(open + 8, close - open - 8);
            while (!version.empty() && version.front() == ' ') version.remove_prefix(1);
            while (!version.empty() && version.back() == ' ') version.remove_suffix(1);
            m_strClientVerDTD.assign(version.data(), version.size());
        }
    }
    return ok;
}

void CDS_Datastore_Agent::DeclareSyncML(CSyncMLEmtSyncML& doc) {
    namespace values = syncml::agent;
    doc.AddDeclaration(values::kXmlDeclaration);
    if (m_strClientVerDTD == "1.0") {
        doc.AddDeclaration(kDocType10);
        doc.SetNamespace(kNamespace10);
    } else if (m_strClientVerDTD == "1.2") {
        doc.AddDeclaration(values::kDocType12);
        doc.SetNamespace(values::kNamespace12);
    } else {
        doc.AddDeclaration(values::kDocType11);
        doc.SetNamespace(values::kNamespace11);
    }
}
