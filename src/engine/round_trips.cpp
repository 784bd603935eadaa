// The loop of round trips after the initial exchange: the phone's changes
// (client phase), the PC's package (server phase), the closing messages, with
// the abort polled after every reply and, where the policy asks, a bound on
// rounds in which neither side gets on.
#include <cstdio>
#include <memory>

#include "agent/diagnostic_files.h"
#include "engine/access.h"
#include "engine/cycle.h"
#include "model/element_text.h"

namespace syncml::engine {

namespace {

using model::LeafText;
using model::ToInt;

// Status kept when the peers only waited on each other for too many rounds.
constexpr int kIdleEnd = 408;
// The Alert of a phone that suspends the session.
constexpr int kSuspend = 224;

bool IsTag(CSyncMLEmt* cmd, const char* tag) { return cmd != nullptr && cmd->m_pTag != nullptr && CxString(cmd->m_pTag) == tag; }

// True when the message carries nothing but Statuses and Alert 222 (a request
// for the next message): a round in which neither side gets on.
bool IsIdle(const CSyncMLEmtSyncBody& body) {
    for (int i = 0; i < body.GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body.GetCmd(i);
        if (cmd == nullptr || cmd->m_pTag == nullptr || IsTag(cmd, "Status")) continue;
        if (IsTag(cmd, "Alert") && ToInt(LeafText(static_cast<CSyncMLEmtAlert*>(cmd)->m_pData.get()).c_str()) == 222)
            continue;
        return false;
    }
    return true;
}

// True when the message carries an Alert with this code.
bool HasAlert(const CSyncMLEmtSyncBody& body, int code) {
    for (int i = 0; i < body.GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body.GetCmd(i);
        if (IsTag(cmd, "Alert") && ToInt(LeafText(static_cast<CSyncMLEmtAlert*>(cmd)->m_pData.get()).c_str()) == code)
            return true;
    }
    return false;
}

// True when the phone answers an Alert with 508 (refresh required): it asks
// for a slow sync instead of the PC's two-way sync.
bool RefreshRequired(const CSyncMLEmtSyncBody& body) {
    for (int i = 0; i < body.GetCmdCount(); ++i) {
        CSyncMLEmt* cmd = body.GetCmd(i);
        if (!IsTag(cmd, "Status")) continue;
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
        if (cmd != nullptr && cmd->m_pTag != nullptr && !IsTag(cmd, "Status")) return false;
    }
    return true;
}

}  // namespace

int Cycle::RoundTrips(Agent& a, const RoundTripPolicy& policy) {
    using Closing = RoundTripPolicy::Closing;
    bool clientDone = false;
    bool serverDone = false;
    bool closingDone = false;
    int idle = 0;
    // Only a policy that looks at the message before its phase does needs it parsed twice.
    const bool peek = policy.maxIdleRounds > 0 || policy.serverPackageAfterClientFinal ||
                      static_cast<bool>(policy.slowSyncOnRefresh);
    for (;;) {
        unsigned char* buf = nullptr;
        int len = 0;
        if (!Receive(a, buf, len)) {
            if (!serverDone || !policy.sessionOver || !policy.sessionOver()) return 0;
            Access::ClearFailure(a);  // not a failure: the session ended after the PC's package
            return 1;
        }

        bool final = false;
        bool refresh = false;
        bool suspended = false;
        if (peek) {
            CSyncMLEmtSyncML doc;
            if (!doc.Parse(buf, len) || doc.GetSyncBody() == nullptr)
                return FailUnreadable(a, buf, len, "a message without a body");
            const CSyncMLEmtSyncBody& body = *doc.GetSyncBody();
            final = body.m_bFinal;
            // The phone suspends the session (224): it is answered, then ends
            // unfinished; the phone's next session asks to resume.
            suspended = HasAlert(body, kSuspend);
            if (policy.maxIdleRounds > 0) {
                // While the PC sends its changes each round gets on; otherwise a
                // round of nothing but Statuses and next-message requests is idle.
                const bool waiting = !clientDone || serverDone;
                idle = waiting && !final && IsIdle(body) ? idle + 1 : 0;
                if (idle > policy.maxIdleRounds) {
                    a.m_nLastStatus = kIdleEnd;
                    char line[160];
                    std::snprintf(line, sizeof line, "ERROR (%s) : %d rounds in a row without progress",
                                  policy.logName, idle);
                    agent::LogAgentError(*a.m_pEnv, line);
                    return Fail(a, ErrorCode::kNoProgress, std::to_string(idle) + " rounds in a row");
                }
            }
            // The phone wants a slow sync: it sends all its items, which the
            // policy prepares for, and the refusal of the PC's Alert does not
            // count as a failure.
            refresh = policy.slowSyncOnRefresh && !clientDone && RefreshRequired(body);
            if (refresh) {
                a.m_bSlowSync = true;
                policy.slowSyncOnRefresh();
            }
        }

        auto reply = std::make_unique<CSyncMLEmtSyncML>();
        a.DeclareSyncML(*reply);
        bool closing = false;
        int parsed = 0;
        if (!clientDone && final && policy.serverPackageAfterClientFinal) {
            // The phone's package of changes ends here: the answer starts the PC's.
            clientDone = true;
            parsed = a.ParseSyncMsgServer(buf, len, *reply, serverDone);
        } else if (!clientDone) {
            parsed = a.ParseSyncMsgClient(buf, len, *reply, clientDone);
        } else if (!serverDone) {
            parsed = a.ParseSyncMsgServer(buf, len, *reply, serverDone);
        } else {
            closing = true;
            parsed = policy.closingMessage ? policy.closingMessage(buf, len, *reply, closingDone) : 0;
        }
        if (!parsed) return 0;
        if (refresh && a.m_nLastStatus == 508) a.m_nLastStatus = 200;
        if (!Send(a, *reply)) return 0;
        if (suspended) return Fail(a, ErrorCode::kSuspended);

        switch (policy.closing) {
            case Closing::None:
                if (clientDone && serverDone) return 1;
                break;
            case Closing::OneMessage:
                if (closing) return 1;
                break;
            case Closing::UntilFinal: {
                // A Final answer that asks nothing of the phone (Statuses only)
                // to a message that ended the phone's package ends the session:
                // the phone has nothing left to answer or send. After a message
                // that did not end it (Statuses and Alert 222, say) the phone
                // still sends the rest of its package (its Map).
                const CSyncMLEmtSyncBody* out = reply->GetSyncBody();
                if (closingDone || (policy.endOnQuietFinal && serverDone && (!peek || final) && out != nullptr && out->m_bFinal && AsksNothing(*out))) return 1;
                break;
            }
        }
        // An abort is honoured between round trips, after the reply went out.
        if (a._IsAbort()) return Fail(a, ErrorCode::kAborted);
    }
}

}  // namespace syncml::engine
