// The initialisation packages: header rules, the phone's package read and
// answered, the first message of a PC-opened session.
#include "engine/initial_package.h"

#include <algorithm>
#include <string>

#include "model/element_text.h"

namespace syncml::engine {

namespace {

using model::CmdIDOf;
using model::LeafText;
using model::LocNameOf;
using model::LocURIOf;
using model::NonEmpty;
using model::ToInt;

// Largest message size taken from a phone's header (16 MiB): the receive
// buffer is made at four times it, so an absurd announcement is capped.
constexpr int kLargestPeerMsgSize = 16 * 1024 * 1024;
// The Alert of a client that asks to resume an interrupted session.
constexpr int kResume = 225;

// The XML of a Meta with every Meta start and end tag removed: the entries
// (Anchor, Mem, ...) that the Status for the phone's sync Alert echoes back.
std::string MetaEntries(CSyncMLEmtMeta& meta) {
    int n = 0;
    const char* xml = meta.MakeXML(n);
    if (xml == nullptr || n < 1) return {};
    std::string text(xml, static_cast<std::size_t>(n - 1));
    for (const std::string tag : {"<Meta>", "</Meta>"}) {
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

int Initial::ReadHeader(Agent& a, CSyncMLEmtSyncHdr* header, CSyncMLEmtSyncML& reply, HeaderRules rules) {
    if (header == nullptr) return 0;
    if (rules.takeVersions) {
        const char* verDTD = header->GetVerDTD();
        const char* verProto = header->GetVerProto();
        a.m_strVerDTD = verDTD ? verDTD : "";
        a.m_strVerProto = verProto ? verProto : "";
    }
    const char* session = header->GetSessionID();
    if (!rules.sessionOnlyWhenGiven) {
        a.m_strSessionID = session ? session : "";
    } else if (session != nullptr && *session != 0) {
        a.m_strSessionID = session;
    }
    const char* msgID = header->GetMsgID();
    if (rules.requireMsgID && (msgID == nullptr || *msgID == 0)) return 0;
    a.m_nMsgID = ToInt(msgID);

    CSyncMLEmtSyncHdr* out = reply.CreateSyncHdr();
    if (out == nullptr) return 0;
    out->SetVerDTD(NonEmpty(a.m_strVerDTD));
    out->SetVerProto(NonEmpty(a.m_strVerProto));
    out->SetSessionID(NonEmpty(a.m_strSessionID));
    out->SetMsgID(a.m_nMsgID);
    a.m_statusWait.Add(a.m_nMsgID, 0, "SyncHdr", 200);

    if (CSyncMLEmtTarget* target = header->GetTarget()) {
        a.m_strLocalURI = LocURIOf(target);
        a.m_strLocalName = LocNameOf(target);
        if (!a.m_strServerURI.empty()) a.m_strLocalURI = a.m_strServerURI;
        if (!a.m_strServerName.empty()) a.m_strLocalName = a.m_strServerName;
    }
    if (CSyncMLEmtSource* source = header->GetSource()) {
        a.m_strPeerURI = LocURIOf(source);
        a.m_strPeerName = LocNameOf(source);
    }
    if (header->GetTarget() != nullptr) {
        if (CSyncMLEmtTarget* t = out->CreateTarget()) t->SetLoc(a.m_strPeerURI.c_str(), "");
    }
    if (header->GetSource() != nullptr) {
        if (CSyncMLEmtSource* s = out->CreateSource()) s->SetLoc(a.m_strLocalURI.c_str(), "");
    }
    // The host's address for the phone's next message.
    if (!a.m_strRespURI.empty()) {
        if (CSyncMLEmtRespURI* resp = out->CreateRespURI())
            resp->AppendValue(a.m_strRespURI.data(), static_cast<int>(a.m_strRespURI.size()));
    }

    CSyncMLEmtMeta* meta = header->GetMeta();
    const char* maxMsg = meta ? meta->GetMetInf("MaxMsgSize") : nullptr;
    if (maxMsg != nullptr && *maxMsg != 0 && !a.m_bUserMaxMsgSize) {
        const int value = std::min(ToInt(maxMsg), kLargestPeerMsgSize);
        if (value > 0) {
            const int fixed = rules.fixedSizeReplaces ? a.m_nFixedMaxMsgSize : 0;
            const int size = fixed != 0 ? fixed : value;
            // The buffers are made anew for another size only: every message repeats the size,
            // and a buffer kept is cleared as far as the last message wrote into it.
            if (size != a.m_nMaxMsgSize) a._ResetBuf();
            a.m_nMaxMsgSize = size;
        }
        if (CSyncMLEmtMeta* echo = out->CreateMeta()) echo->AddMetInf("MaxMsgSize", maxMsg);
    }
    return 1;
}

int Initial::ReadPackage(Agent& a, unsigned char* buf, int len, CSyncMLEmtSyncML& reply, InitialPolicy policy) {
    PeerMessage msg;
    if (buf == nullptr || len < 1 || !msg.doc.Parse(buf, len))
        return Cycle::Fail(a, ErrorCode::kNotSyncML, "a first message that does not parse");
    msg.header = msg.doc.GetSyncHdr();
    if (msg.header == nullptr) return Cycle::Fail(a, ErrorCode::kNotSyncML, "a first message without header");
    if (policy.pcAlerted) {
        a.m_nCmdID = 1;
        if (!ReadHeader(a, msg.header, reply, kAlertedHeader)) return 0;
    } else {
        // The header is taken as in every later message, except that the
        // host's fixed message size does not replace the phone's announcement.
        const int fixed = a.m_nFixedMaxMsgSize;
        a.m_nFixedMaxMsgSize = 0;
        const int headerOk = a.ParseHeader(msg.header, reply);
        a.m_nFixedMaxMsgSize = fixed;
        if (!headerOk) return 0;
    }
    msg.body = msg.doc.GetSyncBody();
    if (msg.body == nullptr) return Cycle::Fail(a, ErrorCode::kNotSyncML, "a first message without body");
    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    if (out == nullptr) return 0;
    a.m_nCmdID = a.m_nFirstCmdID;

    CSyncMLEmtSyncHdr* header = msg.header;
    a._AnswerCredentials(header, out, header->GetTarget() ? a.m_strLocalURI.c_str() : nullptr,
                         header->GetSource() ? a.m_strPeerURI.c_str() : nullptr);
    // Refused credentials: nothing of the message is carried out.
    if (a.m_nAuthState != Agent::SYNCML_AUTH_ACCEPTED) return a._RefuseInitialMsg(msg.body, out);

    // The package that answers the PC's Alert: its Statuses and Puts are taken
    // now, its Get (the last one counts) after the PC's own Alert.
    CSyncMLEmt* get = nullptr;
    if (policy.pcAlerted) {
        for (int i = 0; i < msg.body->GetCmdCount(); ++i) {
            CSyncMLEmt* cmd = msg.body->GetCmd(i);
            if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
            const CxString tag = cmd->m_pTag;
            if (tag == "Get") get = cmd;
        }
        if (!Cycle::Dispatch(a, *msg.body, out, nullptr, CommandTable{kStatus | kPut, false})) return 0;
    }

    // The phone's sync Alert: the code, the datastores, the anchors, the slow-sync decision.
    bool slow = false;
    AlertAnswer answer{200, 200, false};
    if (CSyncMLEmtAlert* alert = msg.body->GetFirstAlert()) {
        const int code = ToInt(LeafText(alert->m_pData.get()).c_str());
        // A client asking to resume an interrupted session (225) is refused
        // with 508 and a slow sync: nothing of an interrupted session is kept
        // to resume from, and a slow sync loses nothing.
        const bool resume = code == kResume;
        a.m_nAlertCode = resume ? 201 : code < 200 || code > 223 ? 0 : code;
        if (a.m_nAlertCode == 0)
            return Cycle::Fail(a, ErrorCode::kNotSyncML, "a sync Alert with code " + std::to_string(code));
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
                const char* maxObj = policy.pcAlerted ? meta->GetMaxObjSize() : nullptr;
                // An object size below one byte would cut objects into empty chunks: ignored.
                if (maxObj != nullptr && *maxObj != 0 && !a.m_bUserMaxObjSize && ToInt(maxObj) > 0) {
                    a.m_nMaxObjSize = ToInt(maxObj);
                    if (a.m_nMaxObjSize > a.m_nMaxMsgSize) a.m_nMaxObjSize = (a.m_nMaxMsgSize / 3) * 2;
                }
                echoed = MetaEntries(*meta);
            }

            slow = resume || a.m_bSlowSync || a.m_strPeerLastAnchor != a.m_strLastAnchor ||
                   (policy.pcAlerted && a.m_nAlertCode == 201);
            answer = policy.answer != nullptr ? policy.answer(resume ? kResume : a.m_nAlertCode, slow) : AlertAnswer{slow ? 508 : 200, slow ? 201 : 200, slow};
            if (answer.emptyStore && a.m_pCurDB != nullptr) a.m_pCurDB->Reset();

            CSyncMLEmtStatus* status = a._AddStatus(out, true, CmdIDOf(alert->m_pCmdID.get()), "Alert",
                                                    NonEmpty(a.m_strTargetDB), NonEmpty(a.m_strSourceDB),
                                                    answer.status);
            if (status == nullptr && policy.pcAlerted) return 0;
            // The echo of the phone's anchors; after the PC's Alert an empty
            // Item stands for a Meta without entries.
            if (status != nullptr && meta != nullptr && (policy.pcAlerted || !echoed.empty())) {
                CSyncMLEmtItem* echo = status->CreateItem();
                if (echo == nullptr && policy.pcAlerted) return 0;
                if (echo != nullptr && !echoed.empty()) echo->SetData(echoed.data(), static_cast<int>(echoed.size()));
            }
        }
    }

    // The PC's own sync Alert. A PC that opened the session echoes the
    // phone's anchors; one that answers the phone names its own.
    CSyncMLEmtAlert* own = out->AddAlert();
    if (own == nullptr) return 0;
    a.m_statusWait.Add(a.m_nMsgID, a.m_nCmdID, "Alert", 200);
    own->SetCmdID(a.m_nCmdID++);
    own->SetData(answer.own);
    CSyncMLEmtItem* item = own->CreateItem();
    if (item == nullptr) return 0;
    if (CSyncMLEmtTarget* t = item->CreateTarget()) t->SetLoc(a.m_strSourceDB.c_str(), a.m_strSourceDBName.c_str());
    if (CSyncMLEmtSource* s = item->CreateSource()) s->SetLoc(a.m_strTargetDB.c_str(), a.m_strTargetDBName.c_str());
    std::string anchor;
    if (policy.pcAlerted) {
        anchor = "<Last>" + a.m_strPeerLastAnchor + "</Last><Next>" + a.m_strPeerNextAnchor + "</Next>";
    } else {
        // The Next anchor is made first, then the Last: one order on every
        // compiler (the clock is read by both).
        const CxString next = a.Make_Anchor(false);
        const CxString last = a.Make_Anchor(slow);
        anchor = "<Last>" + last + "</Last><Next>" + next + "</Next>";
    }
    if (CSyncMLEmtMeta* meta = item->CreateMeta()) meta->AddMetInf("Anchor", anchor.c_str());
    if (!policy.pcAlerted) return 1;

    if (get != nullptr && !a._ParseGetEmt(get, out, true)) return 0;
    out->m_bFinal = true;
    ++a.m_nMsgID;
    return 1;
}

int Initial::FirstMessage(Agent& a, CSyncMLEmtSyncML& doc, const char* verDTD, const char* verProto,
                          const char* credential, bool requireAddresses) {
    if (a.m_strVerDTD.empty()) a.m_strVerDTD = verDTD;
    if (a.m_strVerProto.empty()) a.m_strVerProto = verProto;
    if (requireAddresses && (a.m_strClientURI.empty() || a.m_strServerURI.empty() || a.m_strClientDB.empty() ||
                             a.m_strServerDB.empty())) {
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

int Initial::AnswerInitialMsg(Agent& a, unsigned char* buf, int len) { return a._AnswerInitialMsg(buf, len); }

}  // namespace syncml::engine
