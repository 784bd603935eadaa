// CDS_Server_Agent: the SyncML 1.2 settings, the notification push and the
// initial exchange of the session the phone opens in answer to it.
#include <cstring>
#include <memory>
#include <strings.h>

#include "agent/diagnostic_files.h"
#include "agent/protocol_values.h"
#include "server/san_format.h"
#include "syncml/agent_server.h"
#include "syncml/elements.h"

namespace {

// The content type of a notification package on the wire.
constexpr const char* kSanContentType = "application/vnd.syncml.ds.notification";

// Content types whose notification must name a datastore to synchronise.
constexpr const char* kTypesNeedingItem[] = {"", "text/x-vcard", "text/x-vcalendar", "text/plain"};

struct DeleteArray {
    void operator()(unsigned char* p) const { delete[] p; }
};

// Copies every value of a package (the package classes own their items and
// cannot be copied whole). The vendor data, which has no getter, is taken from
// the tail of the encoded package; a package that cannot be encoded has none
// worth pushing and is copied without it.
void CopySan(CSAN_Encoder& to, const CSAN_Encoder& from) {
    to.Reset();
    if (from.GetVersion() != 0) to.SetVersion(from.GetVersion());
    to.SetUIMode(static_cast<unsigned char>(from.GetUIMode()));
    if (from.IsInitiator()) to.SetServerInitiator();
    to.SetSessionID(from.GetSessionID());
    to.SetServerURI(from.GetServerURI());
    to.SetDigestValue(from.GetDigestValue(), 16);
    std::size_t fixed = syncml::server::san::kMinPackageSize + std::strlen(from.GetServerURI());
    for (int i = 0; from.GetSyncType(i) != -1; ++i) {
        to.CreateSyncItem(from.GetSyncType(i), from.GetContentType(i), from.GetServerDatabaseURI(i));
        fixed += syncml::server::san::kSyncFixedSize + std::strlen(from.GetServerDatabaseURI(i));
    }
    unsigned char* raw = nullptr;
    int n = 0;
    // EncodeData only reads the encoder's values.
    if (!const_cast<CSAN_Encoder&>(from).EncodeData(raw, n)) return;
    std::unique_ptr<unsigned char[], DeleteArray> encoded(raw);
    if (static_cast<std::size_t>(n) > fixed) to.SetVenderInfo(encoded.get() + fixed, n - static_cast<int>(fixed));
}

}  // namespace

CDS_Server_Agent::CDS_Server_Agent() {
    m_strVerDTD = "1.2";
    m_strVerProto = "SyncML/1.2";
    m_nWBXMLLang = 22;
    m_nWBXMLVersion = 2;
}

CDS_Server_Agent::CDS_Server_Agent(const CDS_Server_Agent& other) : CSyncMLAgent_Originator(other) {
    CopySan(m_san, other.m_san);
}

CDS_Server_Agent& CDS_Server_Agent::operator=(const CDS_Server_Agent& other) {
    if (this == &other) return *this;
    CSyncMLAgent_Originator::operator=(other);
    CopySan(m_san, other.m_san);
    return *this;
}

CDS_Server_Agent::~CDS_Server_Agent() = default;

int CDS_Server_Agent::EncodeSAN(unsigned char*& pkg, int& len) {
    // Cleared first, so that a refusal never leaves the caller a stale pointer.
    pkg = nullptr;
    len = 0;
    if (m_san.GetVersion() == 0) m_san.SetVersion(12);
    for (const char* type : kTypesNeedingItem) {
        if (strcasecmp(m_strCTType.c_str(), type) == 0) {
            if (m_san.GetSyncType(0) == -1) return 0;
            break;
        }
    }
    return m_san.EncodeData(pkg, len) ? 1 : 0;
}

int CDS_Server_Agent::WriteSAN(unsigned char* pkg, int len) { return _PushSAN(pkg, len, kSanContentType); }

int CDS_Server_Agent::_PushSAN(unsigned char* pkg, int len, const char* contentType) {
    if (m_callBack.m_pSendCallBack == nullptr || m_callBack.m_pReceCallBack == nullptr ||
        m_callBack.m_pParam == nullptr) {
        return 0;
    }
    if (pkg == nullptr || len < 1) return 0;
    // The dump carries the number of the session's first message dump: the
    // write counter is not raised.
    const std::string path = syncml::agent::DumpPath(*m_pEnv, "SAN_Msg_%d.bin", m_pEnv->writeDumps);
    syncml::agent::WriteDumpFile(path, pkg, len, true);

    int size = 0;
    unsigned char* out = _PrepareWriBuf(size);
    if (out == nullptr || size < len) return 0;
    std::memcpy(out, pkg, static_cast<std::size_t>(len));
    return m_callBack.m_pSendCallBack(m_callBack.m_pParam, out, len, contentType) != 0 ? 1 : 0;
}

int CDS_Server_Agent::Initialization() {
    {
        unsigned char* raw = nullptr;
        int n = 0;
        if (!EncodeSAN(raw, n)) return 0;
        // Owned here so that a refused push does not leak the package.
        std::unique_ptr<unsigned char[], DeleteArray> pkg(raw);
        if (!WriteSAN(pkg.get(), n)) return 0;
    }

    int len = 0;
    unsigned char* buf = _PrepareRevBuf(len);
    if (buf == nullptr) return 0;
    if (!ReadMsg(buf, len)) return 0;
    return _AnswerInitialMsg(buf, len);
}

int CDS_Server_Agent::GetDeviceInfo(CxString& devInf, CxString& contentType) {
    devInf.clear();
    contentType = syncml::agent::kDevInfWbxmlType;
    const CxString& sourceRef = m_strServerDB.empty() ? m_strTargetDB : m_strServerDB;
    if (sourceRef.empty() || m_strCTType.empty()) return 0;
    devInf = syncml::agent::kServerDevInf;
    return 1;
}

void CDS_Server_Agent::DeclareSyncML(CSyncMLEmtSyncML& doc) {
    doc.AddDeclaration(syncml::agent::kXmlDeclaration);
    doc.AddDeclaration(syncml::agent::kDocType12);
    doc.SetNamespace(syncml::agent::kNamespace12);
}

int CDS_Server_Agent::ReadMsg(unsigned char*& buf, int& len) { return _ReadMsgVariant(SYNCML_MSG_DS_SERVER, buf, len); }

int CDS_Server_Agent::WriteMsg(unsigned char* xml, int len) { return _WriteMsgVariant(SYNCML_MSG_DS_SERVER, xml, len); }
