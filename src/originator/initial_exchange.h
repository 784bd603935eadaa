// The initial exchange of a session that the PC opens: the first message
// (Alert 206), the round trip, and the processing of the phone's
// initialisation package. Shared by CSyncMLAgent_Originator and by the agents
// that open the session the same way without deriving from it (the U600
// profile), so the steps exist once. Each routine is a friend-level template
// instantiated for those classes only.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "recipient/recipient_text.h"
#include "syncml/agent_originator.h"
#include "syncml/elements.h"

namespace syncml::originator {

// The entries of a Meta as XML text with every "<Meta>" and "</Meta>" removed:
// what the Status for the phone's sync Alert echoes back.
std::string MetaEntries(CSyncMLEmtMeta& meta);

// Largest message size taken from the phone's header (the receive buffer is
// made at four times the size).
inline constexpr int kLargestPeerMsgSize = 16 * 1024 * 1024;

struct InitialExchange {
    // Fills doc with the first message. verDTD/verProto are the defaults for
    // empty host settings; credential, when not null, is the Base64 Basic
    // credential put into the header after its Source. 1, or 0 when an address
    // is missing (nothing built) or an element cannot be made.
    template <class Agent>
    static int Prepare(Agent& a, CSyncMLEmtSyncML& doc, const char* verDTD, const char* verProto,
                       const char* credential);

    // The round trip: first message out, the phone's package in, the answer out.
    template <class Agent>
    static int Run(Agent& a);

    // The phone's initialisation package in buf (len bytes of XML text); the answer into reply.
    template <class Agent>
    static int Parse(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply);
};

template <class Agent>
int InitialExchange::Prepare(Agent& a, CSyncMLEmtSyncML& doc, const char* verDTD, const char* verProto,
                             const char* credential) {
    if (a.m_strVerDTD.empty()) a.m_strVerDTD = verDTD;
    if (a.m_strVerProto.empty()) a.m_strVerProto = verProto;
    if (a.m_strClientURI.empty() || a.m_strServerURI.empty() || a.m_strClientDB.empty() ||
        a.m_strServerDB.empty()) {
        return 0;
    }

    CSyncMLEmtSyncHdr* header = doc.CreateSyncHdr();
    if (header == nullptr) return 0;
    header->SetVerDTD(a.m_strVerDTD.c_str());
    header->SetVerProto(a.m_strVerProto.c_str());
    header->SetSessionID(a.m_strSessionID.empty() ? "0" : a.m_strSessionID.c_str());
    a.m_nMsgID = 0;
    header->SetMsgID(0);
    CSyncMLEmtTarget* target = header->CreateTarget();
    CSyncMLEmtSource* source = header->CreateSource();
    if (target == nullptr || source == nullptr) return 0;
    target->SetLoc(a.m_strClientURI.c_str(), a.m_strClientName.c_str());
    source->SetLoc(a.m_strServerURI.c_str(), a.m_strServerName.c_str());
    if (credential != nullptr) {
        CSyncMLEmtCred* cred = header->CreateCred();
        if (cred == nullptr || !cred->SetBasicAuth(credential)) return 0;
    }
    a.m_statusWait.Add(0, 0, "SyncHdr", 200);
    a.m_nCmdID = 1;

    CSyncMLEmtSyncBody* body = doc.CreateSyncBody();
    if (body == nullptr) return 0;
    CSyncMLEmtAlert* alert = body->AddAlert();
    if (alert == nullptr) return 0;
    const int alertID = a.m_nCmdID++;
    alert->SetCmdID(alertID);
    alert->SetData(206);
    CSyncMLEmtItem* item = alert->CreateItem();
    if (item == nullptr) return 0;
    CSyncMLEmtTarget* db = item->CreateTarget();
    CSyncMLEmtSource* own = item->CreateSource();
    CSyncMLEmtMeta* meta = item->CreateMeta();
    if (db == nullptr || own == nullptr || meta == nullptr) return 0;
    db->SetLoc(a.m_strClientDB.c_str(), a.m_strClientDBName.c_str());
    own->SetLoc(a.m_strServerDB.c_str(), a.m_strServerDBName.c_str());
    meta->AddMetInf("Type", a.m_strCTType.c_str());
    a.m_statusWait.Add(0, alertID, "Alert", 200);
    body->m_bFinal = true;
    return 1;
}

template <class Agent>
int InitialExchange::Run(Agent& a) {
    {
        auto first = std::make_unique<CSyncMLEmtSyncML>();
        a.DeclareSyncML(*first);
        if (!a.PrepareInitMsg(*first)) return 0;
        int n = 0;
        const char* xml = first->MakeXML(n);
        if (xml == nullptr || n < 2) return 0;
        if (!a.WriteMsg(reinterpret_cast<unsigned char*>(const_cast<char*>(xml)), n - 1)) return 0;
    }

    int len = 0;
    unsigned char* buf = a._PrepareRevBuf(len);
    if (buf == nullptr) return 0;
    if (!a.ReadMsg(buf, len)) return 0;
    return a._AnswerInitialMsg(buf, len);
}

template <class Agent>
int InitialExchange::Parse(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    using syncml::recipient::CmdIDOf;
    using syncml::recipient::LeafText;
    using syncml::recipient::LocNameOf;
    using syncml::recipient::LocURIOf;
    using syncml::recipient::NonEmpty;
    using syncml::recipient::ToInt;

    if (buf == nullptr || len < 1) return 0;
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncHdr* header = doc.GetSyncHdr();
    if (header == nullptr) return 0;

    // Header: the phone's numbering and session; its versions are not taken.
    a.m_nMsgID = ToInt(header->GetMsgID());
    if (const char* session = header->GetSessionID(); session != nullptr && *session != 0) {
        a.m_strSessionID = session;
    }
    CSyncMLEmtSyncHdr* out = reply.CreateSyncHdr();
    if (out == nullptr) return 0;
    out->SetVerDTD(NonEmpty(a.m_strVerDTD));
    out->SetVerProto(NonEmpty(a.m_strVerProto));
    out->SetSessionID(NonEmpty(a.m_strSessionID));
    out->SetMsgID(a.m_nMsgID);
    a.m_statusWait.Add(a.m_nMsgID, 0, "SyncHdr", 200);
    a.m_nCmdID = 1;

    CSyncMLEmtTarget* phoneTarget = header->GetTarget();
    CSyncMLEmtSource* phoneSource = header->GetSource();
    if (phoneTarget != nullptr) {
        a.m_strLocalURI = LocURIOf(phoneTarget);
        a.m_strLocalName = LocNameOf(phoneTarget);
        if (!a.m_strServerURI.empty()) a.m_strLocalURI = a.m_strServerURI;
        if (!a.m_strServerName.empty()) a.m_strLocalName = a.m_strServerName;
    }
    if (phoneSource != nullptr) {
        a.m_strPeerURI = LocURIOf(phoneSource);
        a.m_strPeerName = LocNameOf(phoneSource);
    }
    if (phoneTarget != nullptr) {
        if (CSyncMLEmtTarget* t = out->CreateTarget()) t->SetLoc(a.m_strPeerURI.c_str(), "");
    }
    if (phoneSource != nullptr) {
        if (CSyncMLEmtSource* s = out->CreateSource()) s->SetLoc(a.m_strLocalURI.c_str(), "");
    }
    CSyncMLEmtMeta* headerMeta = header->GetMeta();
    const char* maxMsg = headerMeta ? headerMeta->GetMetInf("MaxMsgSize") : nullptr;
    if (maxMsg != nullptr && *maxMsg != 0 && !a.m_bUserMaxMsgSize) {
        // An absurd announcement is taken at a ceiling instead of being allocated.
        const int value = std::min(ToInt(maxMsg), kLargestPeerMsgSize);
        if (value > 0) {
            a._ResetBuf();
            a.m_nMaxMsgSize = value;
        }
        if (CSyncMLEmtMeta* echo = out->CreateMeta()) echo->AddMetInf("MaxMsgSize", maxMsg);
    }

    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (body == nullptr) return 0;
    CSyncMLEmtSyncBody* answer = reply.CreateSyncBody();
    if (answer == nullptr) return 0;
    a._AnswerCredentials(header, answer, phoneTarget ? a.m_strLocalURI.c_str() : nullptr,
                         phoneSource ? a.m_strPeerURI.c_str() : nullptr);
    // Refused credentials: nothing of the package is carried out.
    if (a.m_nAuthState != Agent::SYNCML_AUTH_ACCEPTED) return a._RefuseInitialMsg(body, answer);

    CSyncMLEmt* get = nullptr;
    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        if (tag == "Status") {
            if (!a._ParseStatusEmt(cmd)) return 0;
        } else if (tag == "Put") {
            if (!a._ParsePutEmt(cmd, answer, true)) return 0;
        } else if (tag == "Get") {
            get = cmd;  // answered after the PC's Alert; the last one counts
        }
    }

    // The phone's sync Alert: the code, the datastores, the anchors, the slow-sync decision.
    bool slow = false;
    if (CSyncMLEmtAlert* alert = body->GetFirstAlert()) {
        int code = ToInt(LeafText(alert->m_pData.get()).c_str());
        if (code < 200 || code > 223) code = 0;
        a.m_nAlertCode = code;
        if (code == 0) return 0;
        if (CSyncMLEmtItem* item = alert->GetItem()) {
            a.m_strTargetDB = LocURIOf(item->m_pTarget.get());
            a.m_strTargetDBName = LocNameOf(item->m_pTarget.get());
            a.m_strSourceDB = LocURIOf(item->m_pSource.get());
            a.m_strSourceDBName = LocNameOf(item->m_pSource.get());
            CSyncMLEmtMeta* meta = item->m_pMeta.get();
            std::string echoed;
            if (meta != nullptr) {
                const char* last = meta->GetAnchorLast();
                a.m_strPeerLastAnchor = last ? last : "";
                const char* next = meta->GetAnchorNext();
                a.m_strPeerNextAnchor = next ? next : "";
                const char* freeMem = meta->GetFreeMem();
                if (freeMem != nullptr && *freeMem != 0) a.m_nPeerFreeMem = ToInt(freeMem);
                const char* freeID = meta->GetFreeID();
                if (freeID != nullptr && *freeID != 0) a.m_nPeerFreeID = ToInt(freeID);
                const char* maxObj = meta->GetMaxObjSize();
                // An object size below one byte would cut objects into empty chunks: ignored.
                if (maxObj != nullptr && *maxObj != 0 && !a.m_bUserMaxObjSize && ToInt(maxObj) > 0) {
                    a.m_nMaxObjSize = ToInt(maxObj);
                    if (a.m_nMaxObjSize > a.m_nMaxMsgSize) a.m_nMaxObjSize = (a.m_nMaxMsgSize / 3) * 2;
                }
                echoed = MetaEntries(*meta);
            }

            slow = a.m_bSlowSync || a.m_strPeerLastAnchor != a.m_strLastAnchor || a.m_nAlertCode == 201;
            if (slow && a.m_pCurDB != nullptr) a.m_pCurDB->Reset();

            CSyncMLEmtStatus* status = a._AddStatus(answer, true, CmdIDOf(alert->m_pCmdID.get()), "Alert",
                                                    NonEmpty(a.m_strTargetDB), NonEmpty(a.m_strSourceDB),
                                                    slow ? 508 : 200);
            if (status == nullptr) return 0;
            // Without a Meta from the phone there is nothing to echo: no Item.
            if (meta != nullptr) {
                CSyncMLEmtItem* echo = status->CreateItem();
                if (echo == nullptr) return 0;
                if (!echoed.empty()) echo->SetData(echoed.data(), static_cast<int>(echoed.size()));
            }
        }
    }

    // The PC's own sync Alert echoes the phone's anchors.
    CSyncMLEmtAlert* own = answer->AddAlert();
    if (own == nullptr) return 0;
    a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, "Alert", 200);
    own->SetCmdID(a.m_nCmdID++);
    own->SetData(slow ? 201 : 200);
    CSyncMLEmtItem* item = own->CreateItem();
    if (item == nullptr) return 0;
    if (CSyncMLEmtTarget* t = item->CreateTarget()) t->SetLoc(a.m_strSourceDB.c_str(), a.m_strSourceDBName.c_str());
    if (CSyncMLEmtSource* s = item->CreateSource()) s->SetLoc(a.m_strTargetDB.c_str(), a.m_strTargetDBName.c_str());
    const std::string anchor =
        "<Last>" + a.m_strPeerLastAnchor + "</Last><Next>" + a.m_strPeerNextAnchor + "</Next>";
    if (CSyncMLEmtMeta* meta = item->CreateMeta()) meta->AddMetInf("Anchor", anchor.c_str());

    if (get != nullptr && !a._ParseGetEmt(get, answer, true)) return 0;
    answer->m_bFinal = true;
    ++a.m_nMsgID;
    return 1;
}

}  // namespace syncml::originator
