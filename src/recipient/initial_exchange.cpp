// The phone's first message: session parameters from its header, the slow-sync
// decision from its sync Alert and the anchors, and the reply with the
// statuses and the PC's own sync Alert.
#include <string>

#include "recipient/recipient_text.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

using syncml::recipient::CmdIDOf;
using syncml::recipient::LeafText;
using syncml::recipient::LocNameOf;
using syncml::recipient::LocURIOf;
using syncml::recipient::NonEmpty;
using syncml::recipient::ToInt;

namespace {

// The XML of the phone's Alert item Meta with every Meta start and end tag
// removed: the entries (Anchor, Mem, ...) that the Status echoes back.
std::string MetaEntries(CSyncMLEmtMeta& meta) {
    int n = 0;
    const char* xml = meta.MakeXML(n);
    if (xml == nullptr || n < 1) return {};
    std::string text(xml, static_cast<std::size_t>(n - 1));
    for (const char* tagText : {"<Meta>", "</Meta>"}) {
        const std::string tag = tagText;
        std::string out;
        std::size_t from = 0;
        for (std::size_t at; (at = text.find(tag, from)) != std::string::npos; from = at + tag.size()) {
            out.append(text, from, at - from);
        }
        out.append(text, from, std::string::npos);
        text.swap(out);
    }
    return text;
}

}  // namespace

int CSyncMLAgent_Recipient::ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    if (buf == nullptr || len < 1) return 0;
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncHdr* header = doc.GetSyncHdr();
    if (header == nullptr) return 0;

    // The header is taken as in every later message, except that the host's
    // fixed message size does not replace the phone's announcement here.
    const int fixed = m_nFixedMaxMsgSize;
    m_nFixedMaxMsgSize = 0;
    const int headerOk = ParseHeader(header, reply);
    m_nFixedMaxMsgSize = fixed;
    if (!headerOk) return 0;

    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (body == nullptr) return 0;
    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    if (out == nullptr) return 0;
    m_nCmdID = 1;

    _AnswerCredentials(header, out, header->GetTarget() ? m_strLocalURI.c_str() : nullptr,
                       header->GetSource() ? m_strPeerURI.c_str() : nullptr);
    // Refused credentials: nothing of the message is carried out.
    if (m_nAuthState != SYNCML_AUTH_ACCEPTED) return _RefuseInitialMsg(body, out);

    bool refresh = false;
    if (CSyncMLEmtAlert* alert = body->GetFirstAlert()) {
        const int code = ToInt(LeafText(alert->m_pData.get()).c_str());
        if (code < 200 || code > 223) {
            m_nAlertCode = 0;
            return 0;
        }
        m_nAlertCode = code;
        if (CSyncMLEmtItem* item = alert->GetItem()) {
            m_strTargetDB = LocURIOf(item->m_pTarget.get());
            m_strTargetDBName = LocNameOf(item->m_pTarget.get());
            m_strSourceDB = LocURIOf(item->m_pSource.get());
            m_strSourceDBName = LocNameOf(item->m_pSource.get());
            std::string echoed;
            if (CSyncMLEmtMeta* meta = item->m_pMeta.get()) {
                const char* last = meta->GetAnchorLast();
                m_strPeerLastAnchor = last ? last : "";
                const char* next = meta->GetAnchorNext();
                m_strPeerNextAnchor = next ? next : "";
                const char* freeMem = meta->GetFreeMem();
                if (freeMem != nullptr && *freeMem != 0) m_nPeerFreeMem = ToInt(freeMem);
                const char* freeID = meta->GetFreeID();
                if (freeID != nullptr && *freeID != 0) m_nPeerFreeID = ToInt(freeID);
                echoed = MetaEntries(*meta);
            }

            refresh = m_bSlowSync || m_strPeerLastAnchor != m_strLastAnchor;
            if (refresh && m_pCurDB != nullptr) m_pCurDB->Reset();

            CSyncMLEmtStatus* status = _AddStatus(out, true, CmdIDOf(alert->m_pCmdID.get()), "Alert",
                                                  NonEmpty(m_strTargetDB), NonEmpty(m_strSourceDB),
                                                  refresh ? 508 : 200);
            if (status != nullptr && !echoed.empty()) {
                if (CSyncMLEmtItem* echo = status->CreateItem()) {
                    echo->SetData(echoed.data(), static_cast<int>(echoed.size()));
                }
            }
        }
    }

    CSyncMLEmtAlert* own = out->AddAlert();
    if (own == nullptr) return 0;
    m_statusWait.Add(m_nMsgID, m_nCmdID, "Alert", 200);
    own->SetCmdID(m_nCmdID++);
    own->SetData(refresh ? 201 : 200);
    CSyncMLEmtItem* item = own->CreateItem();
    if (item == nullptr) return 0;
    if (CSyncMLEmtTarget* t = item->CreateTarget()) t->SetLoc(m_strSourceDB.c_str(), m_strSourceDBName.c_str());
    if (CSyncMLEmtSource* s = item->CreateSource()) s->SetLoc(m_strTargetDB.c_str(), m_strTargetDBName.c_str());
    const std::string anchor = "<Last>" + Make_Anchor(refresh) + "</Last><Next>" + Make_Anchor(false) + "</Next>";
    if (CSyncMLEmtMeta* meta = item->CreateMeta()) meta->AddMetInf("Anchor", anchor.c_str());
    return 1;
}
