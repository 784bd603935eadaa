// The hand-over between the HTTP side of `serve` and an agent running a
// session on its own thread: the HTTP handler posts each phone message and
// waits for the agent's next message; the agent's receive callback waits for
// the next posted message (up to an idle timeout) and its send callback
// delivers the reply. Thread-safe; one channel per phone session.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "syncml/callback.h"

namespace syncml::host {

class PhoneChannel {
public:
    explicit PhoneChannel(std::chrono::milliseconds idleTimeout) : idle_(idleTimeout) {}

    // HTTP side. Post queues one phone message (of header MsgID msgId) for the agent.
    void Post(std::string body, std::string msgId = {});
    enum class Await { Reply, Ended, Timeout };
    // Waits for the agent's next message (Reply, `out` set), for the agent
    // to end without one (Ended), or for `limit` to pass (Timeout).
    Await AwaitReply(std::string& out, std::chrono::milliseconds limit);
    // True when msgId (not empty) is the MsgID of the message posted last:
    // the phone sent it again (its answer was lost or slow on the way).
    bool IsRepeat(const std::string& msgId) const;
    // The agent's answer to the message posted last, once it is there: what a
    // repeated message gets instead of reaching the agent a second time.
    Await AwaitRepeat(std::string& out, std::chrono::milliseconds limit);

    // Agent side. Take waits for the next posted message: false when none
    // came within the idle timeout (the phone stopped answering) or the
    // channel was closed.
    bool Take(std::string& body);
    void Deliver(std::string bytes);
    // The agent's session is over (ok: it completed): waiting handlers are
    // released. Only the first call counts.
    void End(bool ok);
    bool Ended() const;
    bool EndedOk() const;
    // The server stops: a waiting Take gives up at once.
    void Close();
    bool Closed() const;

    bool TimedOut() const;
    struct Counts {
        int messagesIn = 0, messagesOut = 0;
        std::size_t bytesIn = 0, bytesOut = 0;
    };
    Counts Traffic() const;

    // The agent's callback record for this channel (m_pParam = this).
    SSyncMLCallBack CallBack();

private:
    static int SendCb(void* param, unsigned char* data, int len, const char* contentType);
    static int ReceiveCb(void* param, unsigned char* buf, int* pLen, const char* contentType);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::chrono::milliseconds idle_;
    std::deque<std::string> inbox_;
    std::optional<std::string> reply_;
    std::string postedId_;    // MsgID of the message posted last
    std::string lastAnswer_;  // the agent's answer to it, once answered_
    bool answered_ = false;
    bool ended_ = false;
    bool endedOk_ = false;
    bool closed_ = false;
    bool timedOut_ = false;
    Counts counts_;
};

}  // namespace syncml::host
