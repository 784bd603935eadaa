// The phone's header (session parameters, reply header), the Status that
// answers it, the Statuses the engine adds for the phone's commands, and the
// checking of the phone's Statuses for the PC's own commands.
#include <cstdio>

#include "agent/diagnostic_files.h"
#include "engine/initial_package.h"
#include "recipient/recipient_text.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

using syncml::recipient::LeafText;
using syncml::recipient::NonEmpty;
using syncml::recipient::ToInt;

int CSyncMLAgent_Recipient::ParseHeader(CSyncMLEmtSyncHdr* header, CSyncMLEmtSyncML& reply) {
    return syncml::engine::Initial::ReadHeader(*this, header, reply, syncml::engine::kPeerHeader);
}

int CSyncMLAgent_Recipient::MakeReplyHeader(CSyncMLEmtSyncBody* body, bool advance) {
    if (body == nullptr) return 0;
    _AddStatus(body, advance, 0, "SyncHdr", NonEmpty(m_strLocalURI), NonEmpty(m_strPeerURI), m_nAuthStatus);
    return 1;
}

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

int CSyncMLAgent_Recipient::_ParseStatusEmt(CSyncMLEmt* element) {
    if (element == nullptr) return 1;
    auto* status = static_cast<CSyncMLEmtStatus*>(element);
    const int msgRef = ToInt(LeafText(status->m_pMsgRef.get()).c_str());
    const int cmdRef = ToInt(LeafText(status->m_pCmdRef.get()).c_str());
    const CxString cmd = LeafText(status->m_pCmd.get());
    const CxString targetRef = LeafText(status->m_pTargetRef.get());
    const CxString sourceRef = LeafText(status->m_pSourceRef.get());
    const int code = ToInt(LeafText(status->m_pData.get()).c_str());

    if (!m_statusWait.Check(msgRef, cmdRef, cmd, code)) {
        m_nLastStatus = code;
        const std::string path = syncml::agent::DumpPath(*m_pEnv, "ErrMgr.log");
        if (!path.empty()) {
            char line[256];
            std::snprintf(line, sizeof line, "MsgIDRef = [%d], CmdIDRef = [%d], Cmd = [%.64s], Return Code = [%d]",
                          msgRef, cmdRef, cmd.c_str(), code);
            syncml::agent::AppendLogText(path, line, false);
        }
        return 1;
    }
    if (m_pCurDB == nullptr) return 1;
    if (cmd == "Delete") {
        m_pCurDB->CompleteDelete(targetRef);
    } else if (cmd == "Replace") {
        if (code == 213) return 1;
        m_pCurDB->CompleteModify(targetRef);
    } else if (cmd == "Add") {
        if (code == 213) return 1;
        m_pCurDB->CompleteAdd(sourceRef);
    } else {
        return 1;
    }
    _IncreaseProgress();
    return 1;
}
