// CGenericDS_SyncML_Agent's round trips after the first: the phone's changes,
// the PC's package started in the answer to the phone's last message of
// changes, and the phone's closing package (Statuses and Map) after the PC's
// Final, read and answered until the phone's Final. Idle rounds are bounded.
#include <cstdio>
#include <memory>

#include "agent/diagnostic_files.h"
#include "recipient/recipient_text.h"
#include "syncml/agent_profiles.h"
#include "syncml/elements.h"

using syncml::recipient::LeafText;
using syncml::recipient::ToInt;

namespace {

// Status kept when the peers only waited on each other for too many rounds.
constexpr int kIdleEnd = 408;

// True when the message carries nothing but Statuses and Alert 222 (a request
// for the next message): a round in which neither side gets on.
bool IsIdle(const CSyncMLEmtSyncBody& body) {
    for (int i = 0; i < body.GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body.GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        if (tag == "Status") continue;
        if (tag == "Alert" && ToInt(LeafText(static_cast<CSyncMLEmtAlert*>(cmd)->m_pData.get()).c_str()) == 222)
            continue;
        return false;
    }
    return true;
}

// True when the phone answers an Alert with 508 (refresh required): it asks
// for a slow sync instead of the PC's two-way sync.
bool RefreshRequired(const CSyncMLEmtSyncBody& body) {
    for (int i = 0; i < body.GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body.GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr || CxString(cmd->m_pTag) != "Status") continue;
        auto* status = static_cast<CSyncMLEmtStatus*>(cmd);
        if (LeafText(status->m_pCmd.get()) == "Alert" && ToInt(LeafText(status->m_pData.get()).c_str()) == 508)
            return true;
    }
    return false;
}

// True when the message carries Statuses only: nothing in it awaits an answer.
bool AsksNothing(const CSyncMLEmtSyncBody& body) {
    for (int i = 0; i < body.GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body.GetCmd(i);
        if (cmd != nullptr && cmd->m_pTag != nullptr && CxString(cmd->m_pTag) != "Status") return false;
    }
    return true;
}

}  // namespace

int CGenericDS_SyncML_Agent::Synchronization() {
    bool clientDone = false;
    bool serverDone = false;
    bool closingDone = false;
    int idle = 0;
    for (;;) {
        int len = 0;
        unsigned char* buf = _PrepareRevBuf(len);
        if (buf == nullptr) return 0;
        if (!ReadMsg(buf, len)) return 0;

        CSyncMLEmtSyncML peek;
        if (!peek.Parse(buf, len) || peek.GetSyncBody() == nullptr) return 0;
        const bool final = peek.GetSyncBody()->m_bFinal;
        // While the PC sends its changes each round gets on; otherwise a round
        // of nothing but Statuses and next-message requests counts as idle.
        const bool waiting = !clientDone || serverDone;
        idle = waiting && !final && IsIdle(*peek.GetSyncBody()) ? idle + 1 : 0;
        if (idle > kMaxIdleRounds) {
            m_nLastStatus = kIdleEnd;
            char line[160];
            std::snprintf(line, sizeof line,
                          "ERROR (CGenericDS_SyncML_Agent::Synchronization) : %d rounds in a row without progress",
                          idle);
            syncml::agent::LogAgentError(*m_pEnv, line);
            return 0;
        }

        // The phone wants a slow sync: it sends all its items, so the store is
        // emptied first (its known items get their old handles back, as in a
        // slow sync the phone asks for at once), and the refusal of the PC's
        // Alert does not count as a failed status.
        const bool refresh = !clientDone && RefreshRequired(*peek.GetSyncBody());
        if (refresh && m_pCurDB != nullptr) {
            m_pCurDB->Reset();
            m_pCurDB->Backup();
            m_bSlowSync = true;
        }

        auto reply = std::make_unique<CSyncMLEmtSyncML>();
        DeclareSyncML(*reply);
        int parsed = 0;
        if (!clientDone && final) {
            // The phone's package of changes ends here: the answer starts the PC's.
            clientDone = true;
            parsed = ParseSyncMsgServer(buf, len, *reply, serverDone);
        } else if (!clientDone) {
            parsed = ParseSyncMsgClient(buf, len, *reply, clientDone);
        } else if (!serverDone) {
            parsed = ParseSyncMsgServer(buf, len, *reply, serverDone);
        } else {
            parsed = ParseClosingMsg(buf, len, *reply, closingDone);
        }
        if (!parsed) return 0;
        if (refresh && m_nLastStatus == 508) m_nLastStatus = 200;

        int n = 0;
        const char* xml = reply->MakeXML(n);
        if (xml == nullptr || n < 2) return 0;
        if (!WriteMsg(reinterpret_cast<unsigned char*>(const_cast<char*>(xml)), n - 1)) return 0;

        // A Final answer that asks nothing of the phone (Statuses only) ends the
        // session: the phone has nothing left to answer.
        if (closingDone || (serverDone && reply->GetSyncBody() != nullptr && reply->GetSyncBody()->m_bFinal &&
                            AsksNothing(*reply->GetSyncBody())))
            return 1;
        // An abort is honoured between round trips, after the reply went out.
        if (_IsAbort()) return 0;
    }
}

int CGenericDS_SyncML_Agent::ParseClosingMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    if (buf == nullptr || len < 1) return 0;
    CSyncMLEmtSyncML doc;
    if (!doc.Parse(buf, len)) return 0;
    CSyncMLEmtSyncHdr* header = doc.GetSyncHdr();
    CSyncMLEmtSyncBody* body = doc.GetSyncBody();
    if (header == nullptr || body == nullptr) return 0;
    if (!ParseHeader(header, reply)) return 0;
    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    if (out == nullptr) return 0;
    MakeReplyHeader(out, true);

    for (int i = 0; i < body->GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body->GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr) continue;
        const CxString tag = cmd->m_pTag;
        int ok = 1;
        if (tag == "Status") {
            ok = _ParseStatusEmt(cmd);
        } else if (tag == "Map") {
            ok = _ParseMapEmt(cmd, out, false, true);
        } else if (tag == "Alert") {
            ok = _ParseAlertEmt(cmd, out, true);
        } else if (tag == "Sync") {
            ok = _ParseSyncEmt(cmd, out, true);
        } else if (tag == "Put") {
            ok = _ParsePutEmt(cmd, out, true);
        } else if (tag == "Results") {
            ok = _ParseResultsEmt(cmd, out, true);
        }
        if (!ok) return 0;
    }
    // The PC's package was complete already; every answer now ends it again.
    out->m_bFinal = true;
    done = body->m_bFinal;
    return 1;
}
