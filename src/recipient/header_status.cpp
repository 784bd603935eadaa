// The phone's header (session parameters, reply header), the Status that
// answers it, the Statuses the engine adds for the phone's commands, and the
// checking of the phone's Statuses for the PC's own commands.
#include <algorithm>
#include <cstdio>

#include "agent/diagnostic_files.h"
#include "recipient/recipient_text.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

using syncml::recipient::LeafText;
using syncml::recipient::LocNameOf;
using syncml::recipient::LocURIOf;
using syncml::recipient::NonEmpty;
using syncml::recipient::ToInt;

namespace {
// Largest message size taken from a phone's header (16 MiB).
constexpr int kLargestPeerMsgSize = 16 * 1024 * 1024;
}  // namespace

// Copies the phone's DTD version, protocol version and session id into members. It then builds the
// reply's SyncHdr from them and adopts the phone's MaxMsgSize. It returns 0 when the header is
// null, the MsgID is absent or empty, or the reply header cannot be created; otherwise it returns
// 1.
int CSyncMLAgent_Recipient::ParseHeader(CSyncMLEmtSyncHdr* header, CSyncMLEmtSyncML& reply) {
    if (header == nullptr) return 0;
    const char* verDTD = header->GetVerDTD();
    const char* verProto = header->GetVerProto();
    const char* session = header->GetSessionID();
    // A missing field is stored as an empty string, so these members never hold a null pointer.
    m_strVerDTD = verDTD ? verDTD : "";
    m_strVerProto = verProto ? verProto : "";
    m_strSessionID = session ? session : "";
    const char* msgID = header->GetMsgID();
    // Without a MsgID there is nothing for later Statuses to reference through m_nMsgID, so the
    // parse stops before any reply header exists.
    if (msgID == nullptr || *msgID == 0) return 0;
    m_nMsgID = ToInt(msgID);

    CSyncMLEmtSyncHdr* out = reply.CreateSyncHdr();
    if (out == nullptr) return 0;
    out->SetVerDTD(NonEmpty(m_strVerDTD));
    out->SetVerProto(NonEmpty(m_strVerProto));
    out->SetSessionID(NonEmpty(m_strSessionID));
    out->SetMsgID(m_nMsgID);
    // Registers the header as command ref 0 of this message with expected code 200. This is the
    // same key shape that _ParseStatusEmt later hands to m_statusWait.Check.
    m_statusWait.Add(m_nMsgID, 0, "SyncHdr", 200);

    if (CSyncMLEmtTarget* target = header->GetTarget()) {
        m_strLocalURI = LocURIOf(target);
        m_strLocalName = LocNameOf(target);
        // A configured server URI or name takes precedence over whatever the phone addressed.
        if (!m_strServerURI.empty()) m_strLocalURI = m_strServerURI;
        if (!m_strServerName.empty()) m_strLocalName = m_strServerName;
    }
    if (CSyncMLEmtSource* source = header->GetSource()) {
        m_strPeerURI = LocURIOf(source);
        m_strPeerName = LocNameOf(source);
    }
    // The reply reverses the roles: its Target carries the phone's source URI and its Source
    // carries the local URI. Each is created only when the phone's header had the matching
    // element.
    if (header->GetTarget() != nullptr) {
        if (CSyncMLEmtTarget* t = out->CreateTarget()) t->SetLoc(m_strPeerURI.c_str(), "");
    }
    if (header->GetSource() != nullptr) {
        if (CSyncMLEmtSource* s = out->CreateSource()) s->SetLoc(m_strLocalURI.c_str(), "");
    }
    // The host's address for the phone's next message.
    if (!m_strRespURI.empty()) {
        if (CSyncMLEmtRespURI* resp = out->CreateRespURI())
            resp->AppendValue(m_strRespURI.data(), static_cast<int>(m_strRespURI.size()));
    }

    CSyncMLEmtMeta* meta = header->GetMeta();
    const char* maxMsg = meta ? meta->GetMetInf("MaxMsgSize") : nullptr;
    // When m_bUserMaxMsgSize is set, the announcement is ignored entirely and is not echoed
    // either.
    if (maxMsg != nullptr && *maxMsg != 0 && !m_bUserMaxMsgSize) {
        // The receive buffer is made at four times this size, so an absurd
        // announcement is taken at a ceiling instead of being allocated.
        const int value = std::min(ToInt(maxMsg), kLargestPeerMsgSize);
        // A zero or negative value leaves the current buffer and size untouched, but the
        // announcement is still echoed.
        if (value > 0) {
            _ResetBuf();
            // A size fixed through SetMaxMsgSize wins over the announced one, though the buffer is
            // still reset. Example: the phone announces 20000000 and no size is fixed, so
            // m_nMaxMsgSize becomes 16777216.
            m_nMaxMsgSize = m_nFixedMaxMsgSize != 0 ? m_nFixedMaxMsgSize : value;
        }
        // Echoes the phone's original text, not the clamped value.
        if (CSyncMLEmtMeta* echo = out->CreateMeta()) echo->AddMetInf("MaxMsgSize", maxMsg);
    }
    return 1;
}

// Answers the phone's header with m_nAuthStatus (200 from the constructor) as cmdRef 0. The local
// URI goes in as TargetRef and the peer URI as SourceRef.
int CSyncMLAgent_Recipient::MakeReplyHeader(CSyncMLEmtSyncBody* body, bool advance) {
    if (body == nullptr) return 0;
    _AddStatus(body, advance, 0, "SyncHdr", NonEmpty(m_strLocalURI), NonEmpty(m_strPeerURI), m_nAuthStatus);
    return 1;
}

// Stamps the Status with the current m_nCmdID. With advance false, the next command reuses the
// same id. MsgRef is the phone's current message id, and empty or null refs are omitted. Returns
// null when the body cannot add a Status.
CSyncMLEmtStatus* CSyncMLAgent_Recipient::_AddStatus(CSyncMLEmtSyncBody* body, bool advance, int cmdRef,
                                                     const char* cmd, const char* targetRef,
                                                     const char* sourceRef, int code) {
    CSyncMLEmtStatus* status = body->AddStatus();
    if (status == nullptr) return nullptr;
    status->SetCmdID(m_nCmdID);
    if (advance) ++m_nCmdID;
    status->SetMsgRef(m_nMsgID);
    status->SetCmdRef(cmdRef);
    status->SetCmd(cmd);
    if (targetRef != nullptr && *targetRef != 0) status->SetTargetRef(targetRef);
    if (sourceRef != nullptr && *sourceRef != 0) status->SetSourceRef(sourceRef);
    status->SetData(code);
    return status;
}

// Every path returns 1, so a refused or unexpected Status never stops the parse. It only records
// the code and skips the store update.
int CSyncMLAgent_Recipient::_ParseStatusEmt(CSyncMLEmt* element) {
    if (element == nullptr) return 1;
    auto* status = static_cast<CSyncMLEmtStatus*>(element);
    const int msgRef = ToInt(LeafText(status->m_pMsgRef.get()).c_str());
    const int cmdRef = ToInt(LeafText(status->m_pCmdRef.get()).c_str());
    const CxString cmd = LeafText(status->m_pCmd.get());
    const CxString targetRef = LeafText(status->m_pTargetRef.get());
    const CxString sourceRef = LeafText(status->m_pSourceRef.get());
    const int code = ToInt(LeafText(status->m_pData.get()).c_str());

    // A Status that does not match what m_statusWait expects leaves its code in m_nLastStatus;
    // Sync quotes this code in its failure text. The %.64s bound keeps the log line within its 256
    // bytes.
    if (!m_statusWait.Check(msgRef, cmdRef, cmd, code)) {
        m_nLastStatus = code;
        const std::string path = syncml::agent::DumpPath("ErrMgr.log");
        if (!path.empty()) {
            char line[256];
            std::snprintf(line, sizeof line, "MsgIDRef = [%d], CmdIDRef = [%d], Cmd = [%.64s], Return Code = [%d]",
                          msgRef, cmdRef, cmd.c_str(), code);
            syncml::agent::AppendLogText(path, line, false);
        }
        return 1;
    }
    if (m_pCurDB == nullptr) return 1;
    // Only matched Delete, Replace and Add statuses complete a store change. Delete and Replace
    // are keyed by TargetRef, Add by SourceRef.
    if (cmd == "Delete") {
        m_pCurDB->CompleteDelete(targetRef);
    } else if (cmd == "Replace") {
        // A 213 means the phone only buffered a chunk, so the item is neither completed nor
        // counted yet.
        if (code == 213) return 1;
        m_pCurDB->CompleteModify(targetRef);
    } else if (cmd == "Add") {
        if (code == 213) return 1;
        m_pCurDB->CompleteAdd(sourceRef);
    } else {
        return 1;
    }
    // Progress advances once for each completed change.
    _IncreaseProgress();
    return 1;
}
