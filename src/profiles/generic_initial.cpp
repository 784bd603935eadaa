// CGenericDS_SyncML_Agent's first round trip: the Recipient's answer to the
// phone's initial package, completed for a standard DS client (its slow-sync
// Alert honoured, a Status for every command, its device-information Get
// answered, the PC's package ended), and the device information it is given.
#include <cctype>
#include <string>

#include "engine/initial_package.h"
#include "profiles/generic_changes.h"
#include "profiles/server_devinf.h"
#include "model/element_text.h"
#include "syncml/agent_profiles.h"
#include "syncml/elements.h"

using syncml::profiles::XmlEscaped;
using syncml::model::CmdIDOf;
using syncml::model::LeafText;
using syncml::model::LocURIOf;
using syncml::model::NonEmpty;
using syncml::model::ToInt;

namespace {

constexpr int kRefreshRequired = 508;
constexpr int kResumeAlert = 225;
constexpr int kNotFound = 404;

// The answer to the client's sync Alert: its mode (a code of a server-alerted
// sync taken as the mode it names; a code that names none as two-way) in the
// PC's Alert with Status 200, or 508 and a slow sync when the mode needs the
// anchors and they differ. The store is never emptied: the mode session
// matches the client's items with the PC's.
syncml::engine::AlertAnswer AnswerClientAlert(int code, bool anchorsDiffer) {
    using namespace syncml::profiles;
    // A request to resume an interrupted session: refused, a slow sync instead.
    if (code == kResumeAlert) return {kRefreshRequired, kSlow, false};
    int mode = ModeOfAlert(code);
    if (mode == 0) mode = kTwoWay;
    if (anchorsDiffer && NeedsAnchors(mode)) return {kRefreshRequired, kSlow, false};
    return {200, mode, false};
}
constexpr syncml::engine::InitialPolicy kClientOpened{false, AnswerClientAlert};

// The last Alert of the reply: the PC's own sync Alert.
CSyncMLEmtAlert* OwnAlert(CSyncMLEmtSyncBody& out) {
    for (int i = out.GetCmdCount() - 1; i >= 0; --i) {
        CSyncMLEmt* c = out.GetCmd(i);
        if (c != nullptr && c->m_pTag != nullptr && CxString(c->m_pTag) == "Alert") return static_cast<CSyncMLEmtAlert*>(c);
    }
    return nullptr;
}

}  // namespace

CGenericDS_SyncML_Agent::CGenericDS_SyncML_Agent() {
    // A standard client takes as many commands as fit into its message size.
    m_nMaxDeleteItem = -1;
    m_nMaxReplaceItem = -1;
    m_nMaxAddItem = -1;
}
CGenericDS_SyncML_Agent::CGenericDS_SyncML_Agent(const CGenericDS_SyncML_Agent& other)
    : CSyncMLAgent_Recipient(other) {}
CGenericDS_SyncML_Agent& CGenericDS_SyncML_Agent::operator=(const CGenericDS_SyncML_Agent& other) {
    CSyncMLAgent_Recipient::operator=(other);
    m_pModes.reset();
    return *this;
}
CGenericDS_SyncML_Agent::~CGenericDS_SyncML_Agent() = default;

int CGenericDS_SyncML_Agent::GetSyncMode() const { return m_pModes ? m_pModes->Mode() : 0; }

int CGenericDS_SyncML_Agent::ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    if (buf == nullptr || len < 1) return 0;
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (body == nullptr) return 0;
    // A standard client keeps contacts and events in the current formats; the
    // PC's items travel in them (the store keeps any bytes), so nothing is
    // converted on the way. The older type stays accepted (device information).
    syncml::profiles::UseCurrentFormat(m_strCTType, m_strVerCT);
    // The mode the client asks for, answered with the same code (508 only
    // when the anchors of a mode that needs them differ).
    if (!syncml::engine::Initial::ReadPackage(*this, buf, len, reply, kClientOpened)) return 0;
    // Refused credentials: the Recipient's refusal is the whole answer.
    if (m_nAuthState != SYNCML_AUTH_ACCEPTED) return 1;
    CSyncMLEmtSyncBody* out = reply.GetSyncBody();
    if (out == nullptr) return 0;
    CSyncMLEmtAlert* own = OwnAlert(*out);
    const int mode = own != nullptr ? ToInt(LeafText(own->m_pData.get()).c_str()) : syncml::profiles::kTwoWay;
    syncml::profiles::GenericChanges::Modes(*this).Begin(m_pCurDB, mode);
    m_bSlowSync = mode == syncml::profiles::kSlow;

    // The PC's anchors: its Next is the phone's Next, which the store keeps as
    // its anchor after a good session, so its Last is always the Next the
    // phone was given last time (a client takes a mismatch as a PC that lost
    // its data, and forces a slow sync). No Last on a first sync.
    if (own != nullptr) {
        if (CSyncMLEmtItem* item = own->GetItem()) {
            std::string anchor;
            if (!m_strLastAnchor.empty() && !m_strPeerLastAnchor.empty()) anchor = "<Last>" + XmlEscaped(m_strLastAnchor) + "</Last>";
            anchor += "<Next>" + XmlEscaped(m_strPeerNextAnchor.empty() ? Make_Anchor(false) : m_strPeerNextAnchor) + "</Next>";
            if (CSyncMLEmtMeta* meta = item->CreateMeta()) meta->AddMetInf("Anchor", anchor.c_str());
        }
    }

    // Every other command of the package gets its Status.
    bool firstAlert = true;
    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        if (tag == "Status") {
            _ParseStatusEmt(cmd);
        } else if (tag == "Put") {
            _ParsePutEmt(cmd, out, true);
        } else if (tag == "Results") {
            _ParseResultsEmt(cmd, out, true);
        } else if (tag == "Get") {
            auto* get = static_cast<CSyncMLEmtGetPut*>(cmd);
            const CxString target = get->m_pItem ? LocURIOf(get->m_pItem->m_pTarget.get()) : CxString();
            CxString lower = target;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Only the device information can be read from the PC.
            CxString document, contentType;
            const bool known = lower.find("devinf") != CxString::npos && GetDeviceInfo(document, contentType) &&
                               !document.empty();
            if (!known || !_ParseGetEmt(cmd, out, true)) {
                _AddStatus(out, true, CmdIDOf(get->m_pCmdID.get()), "Get", NonEmpty(target), nullptr, kNotFound);
            }
        } else if (tag == "Alert") {
            if (firstAlert) {
                firstAlert = false;  // answered by the Recipient
                continue;
            }
            // One datastore per session: another one is not served here.
            auto* alert = static_cast<CSyncMLEmtAlert*>(cmd);
            CSyncMLEmtItem* item = alert->GetItem();
            const CxString target = item ? LocURIOf(item->m_pTarget.get()) : CxString();
            const CxString source = item ? LocURIOf(item->m_pSource.get()) : CxString();
            _AddStatus(out, true, CmdIDOf(alert->m_pCmdID.get()), "Alert", NonEmpty(target), NonEmpty(source),
                       kNotFound);
        }
    }
    // The PC's initialisation package is complete: the phone goes on with its changes.
    out->m_bFinal = true;
    return 1;
}

int CGenericDS_SyncML_Agent::GetDeviceInfo(CxString& devInf, CxString& contentType) {
    devInf.clear();
    contentType = "application/vnd.syncml-devinf+xml";
    const CxString& sourceRef = m_strServerDB.empty() ? m_strTargetDB : m_strServerDB;
    if (sourceRef.empty() || m_strCTType.empty()) return 0;
    const bool v12 = m_strVerProto.find("1.2") != CxString::npos || m_strVerDTD == "1.2";
    devInf = syncml::profiles::ServerDevInf(v12, m_strLocalURI, {{sourceRef, m_strCTType, m_strVerCT}});
    return 1;
}
