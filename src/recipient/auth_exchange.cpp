// The phone's credentials in the initial exchange: the Status that answers
// them (with a challenge or the next nonce), the refusal of the rest of the
// message, and the round trips of a phone that tries again after a challenge.
#include <memory>
#include <string>

#include "agent/auth_check.h"
#include "engine/cycle.h"
#include "platform/environment.h"
#include "recipient/recipient_text.h"
#include "syncml/agent_recipient.h"
#include "syncml/elements.h"

using syncml::agent::AuthScheme;
using syncml::agent::AuthVerdict;
using syncml::recipient::CmdIDOf;
using syncml::recipient::LeafText;

namespace {

// How many times one session challenges the phone before refusing it for good.
constexpr int kChallengesPerSession = 1;

// The CmdID of a command of the phone's body (0 when it has none).
int CommandID(CSyncMLEmt* cmd, const CxString& tag) {
    if (tag == "Alert") return CmdIDOf(static_cast<CSyncMLEmtAlert*>(cmd)->m_pCmdID.get());
    if (tag == "Get" || tag == "Put") return CmdIDOf(static_cast<CSyncMLEmtGetPut*>(cmd)->m_pCmdID.get());
    if (tag == "Results") return CmdIDOf(static_cast<CSyncMLEmtResults*>(cmd)->m_pCmdID.get());
    if (tag == "Sync") return CmdIDOf(static_cast<CSyncMLEmtSync*>(cmd)->m_pCmdID.get());
    if (tag == "Map") return CmdIDOf(static_cast<CSyncMLEmtMap*>(cmd)->m_pCmdID.get());
    return 0;
}

void AddChallenge(CSyncMLEmtStatus* status, AuthScheme scheme, const std::string& nonce) {
    if (status == nullptr) return;
    const std::string xml = syncml::agent::ChallengeXml(scheme, nonce);
    if (CSyncMLEmtChal* chal = status->CreateChal()) chal->AppendValue(xml.data(), static_cast<int>(xml.size()));
}

}  // namespace

CSyncMLEmtStatus* CSyncMLAgent_Recipient::_AnswerCredentials(CSyncMLEmtSyncHdr* header, CSyncMLEmtSyncBody* out,
                                                             const char* targetRef, const char* sourceRef) {
    CSyncMLEmtCred* cred = header->GetCred();
    if (m_pAuth == nullptr) {
        // No expected credentials: any are accepted without being looked at.
        if (cred != nullptr) m_nAuthStatus = 212;
        m_nAuthState = SYNCML_AUTH_ACCEPTED;
        return _AddStatus(out, true, 0, "SyncHdr", targetRef, sourceRef, m_nAuthStatus);
    }

    const char* type = cred != nullptr ? cred->m_Meta.GetMetInf("Type") : nullptr;
    std::string data = cred != nullptr ? LeafText(&cred->m_Data) : std::string();
    AuthScheme scheme = AuthScheme::Basic;
    const AuthVerdict verdict = m_pAuth->Check(cred != nullptr, type ? type : "", data, m_strAuthNonce, scheme);
    syncml::agent::Wipe(data);

    if (verdict == AuthVerdict::Accepted) {
        m_nAuthStatus = 212;
        m_nAuthState = SYNCML_AUTH_ACCEPTED;
        if (m_nLastStatus == 401 || m_nLastStatus == 407) m_nLastStatus = 200;  // an earlier challenge is answered
        CSyncMLEmtStatus* status = _AddStatus(out, true, 0, "SyncHdr", targetRef, sourceRef, 212);
        if (scheme == AuthScheme::Md5) {
            // The nonce for the phone's next session.
            SetAuthNonce(syncml::agent::NewNonce(*m_pEnv).c_str());
            AddChallenge(status, AuthScheme::Md5, m_strAuthNonce);
        }
        return status;
    }

    const int code = verdict == AuthVerdict::Missing ? 407 : 401;
    m_nLastStatus = code;
    CSyncMLEmtStatus* status = _AddStatus(out, true, 0, "SyncHdr", targetRef, sourceRef, code);
    // Basic credentials that do not match stay wrong however often they are
    // sent; the other failures may be mended by a try with a fresh nonce or
    // with the kind of credential the challenge names.
    if (verdict == AuthVerdict::WrongBasic || m_nAuthChallenges >= kChallengesPerSession) {
        m_nAuthState = SYNCML_AUTH_REFUSED;
        return status;
    }
    ++m_nAuthChallenges;
    m_nAuthState = SYNCML_AUTH_CHALLENGED;
    const AuthScheme asked = m_pAuth->ChallengeScheme();
    SetAuthNonce(asked == AuthScheme::Md5 ? syncml::agent::NewNonce(*m_pEnv).c_str() : nullptr);
    AddChallenge(status, asked, m_strAuthNonce);
    return status;
}

int CSyncMLAgent_Recipient::_RefuseInitialMsg(CSyncMLEmtSyncBody* phoneBody, CSyncMLEmtSyncBody* out) {
    const int code = m_nLastStatus;
    if (phoneBody != nullptr && out != nullptr) {
        for (int i = 0; i < phoneBody->GetCmdCount(); ++i) {
            CSyncMLEmt* cmd = phoneBody->GetCmd(i);
            if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
            const CxString tag = cmd->m_pTag;
            if (tag == "Status") continue;
            _AddStatus(out, true, CommandID(cmd, tag), tag.c_str(), nullptr, nullptr, code);
        }
    }
    if (out != nullptr) out->m_bFinal = true;
    return 1;
}

int CSyncMLAgent_Recipient::_AnswerInitialMsg(unsigned char* buf, int len) {
    m_nAuthState = SYNCML_AUTH_OPEN;
    m_nAuthChallenges = 0;
    for (;;) {
        auto reply = std::make_unique<CSyncMLEmtSyncML>();
        DeclareSyncML(*reply);
        if (!ParseInitialMsg(buf, len, *reply)) return 0;
        if (!syncml::engine::Cycle::Send(*this, *reply)) return 0;
        if (m_nAuthState == SYNCML_AUTH_REFUSED)
            return syncml::engine::Cycle::Fail(*this, syncml::ErrorCode::kCredentials, "status " + std::to_string(m_nLastStatus));
        if (m_nAuthState != SYNCML_AUTH_CHALLENGED) return 1;

        // The phone's next try.
        if (!syncml::engine::Cycle::Receive(*this, buf, len)) return 0;
    }
}
