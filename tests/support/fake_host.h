// The host of the tests and fuzz targets: the callback record an agent talks
// through, over a queue of the phone's messages (or a reply function, or
// another host behind it such as the simulated phone), keeping what the agent
// sends and the progress it reports, with the faults a host or its link can
// play at a chosen call. Header-only, so that the fuzz targets use it without
// the test libraries.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "syncml/callback.h"

namespace syncml::test {

class FakeHost {
public:
    // Where the phone's messages come from, in this order: the queue, then
    // `reply` (nullopt: the phone has nothing to say), then the host `behind`
    // (its m_pParam null: none). With none of them a receive fails. The host
    // behind also gets every send, progress report and abort poll.
    std::deque<std::string> incoming;
    std::function<std::optional<std::string>()> reply;
    SSyncMLCallBack behind{};

    // Faults. Indexes count calls from 0; -1 (or 0 for the abort counts) never.
    int sendResult = 1;      // what a send answers: 0 is a host that refuses every message
    int failSendAt = -1;     // this send fails; its message never reaches the host behind
    int loseReceiveAt = -1;  // this receive fails: the phone's message is taken and lost on its way
    int abortAfterSends = 0; // abort is asked once this many sends happened
    int abortFromPoll = 0;   // abort is asked from this poll on (1-based)
    int reportExtra = 0;     // added to the length a receive reports (a host that lies)
    bool keepRecords = true; // false: keep neither messages nor reports, only counts (for heap measurements)
    // Changes the index-th received message before the agent sees it; the
    // result is cut to the agent's buffer.
    std::function<void(int index, std::string& message)> alter;
    // How a sent message is kept in `sent` (as is when empty), e.g. decoded to XML text.
    std::function<std::string(std::string bytes)> keepAs;
    // Told before every send and receive with the number of transfers so far, this one included.
    std::function<void(int transfer)> beforeTransfer;

    // What happened.
    std::vector<std::string> sent;       // every message the agent sent, refused ones included
    std::vector<std::string> sentTypes;  // the content type of each ("" for none)
    std::vector<SSyncMLProgress> progress;
    int sends = 0, receives = 0, polls = 0, transfers = 0;
    std::size_t receivedBytes = 0;  // bytes handed to the agent

    // The callback record; valid while this host lives and stays in place.
    SSyncMLCallBack CallBack() { return SSyncMLCallBack{this, &Send, &Receive, &Progress, &Abort}; }

private:
    bool HasBehind() const { return behind.m_pParam != nullptr; }
    void Transfer() {
        ++transfers;
        if (beforeTransfer) beforeTransfer(transfers);
    }

    static int Send(void* param, unsigned char* data, int len, const char* type) {
        auto* host = static_cast<FakeHost*>(param);
        host->Transfer();
        const int index = host->sends++;
        if (host->keepRecords) {
            std::string bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
            host->sent.push_back(host->keepAs ? host->keepAs(std::move(bytes)) : std::move(bytes));
            host->sentTypes.emplace_back(type ? type : "");
        }
        if (index == host->failSendAt) return 0;
        if (host->HasBehind() && !host->behind.m_pSendCallBack(host->behind.m_pParam, data, len, type)) return 0;
        return host->sendResult;
    }

    static int Receive(void* param, unsigned char* buf, int* len, const char* type) {
        auto* host = static_cast<FakeHost*>(param);
        host->Transfer();
        const int index = host->receives++;
        const int capacity = *len;
        std::string message;
        if (!host->incoming.empty()) {
            message = std::move(host->incoming.front());
            host->incoming.pop_front();
        } else if (std::optional<std::string> next = host->reply ? host->reply() : std::nullopt) {
            message = std::move(*next);
        } else if (host->HasBehind() && host->behind.m_pReceCallBack(host->behind.m_pParam, buf, len, type)) {
            message.assign(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(*len));
        } else {
            return 0;
        }
        if (index == host->loseReceiveAt) return 0;
        if (host->alter) {
            host->alter(index, message);
            message.resize(std::min(message.size(), static_cast<std::size_t>(capacity)));
        }
        if (message.size() > static_cast<std::size_t>(capacity)) return 0;
        if (!message.empty()) std::memcpy(buf, message.data(), message.size());
        *len = static_cast<int>(message.size()) + host->reportExtra;
        host->receivedBytes += message.size();
        return 1;
    }

    static void Progress(void* param, SSyncMLProgress* report) {
        auto* host = static_cast<FakeHost*>(param);
        if (report != nullptr && host->keepRecords) host->progress.push_back(*report);
        if (host->HasBehind() && host->behind.m_pProgressCallBack) {
            host->behind.m_pProgressCallBack(host->behind.m_pParam, report);
        }
    }

    static int Abort(void* param) {
        auto* host = static_cast<FakeHost*>(param);
        ++host->polls;
        if (host->abortFromPoll > 0 && host->polls >= host->abortFromPoll) return 1;
        if (host->abortAfterSends > 0 && host->sends >= host->abortAfterSends) return 1;
        const SSyncMLCallBack& b = host->behind;
        return host->HasBehind() && b.m_pAbortCallBack ? b.m_pAbortCallBack(b.m_pParam) : 0;
    }
};

}  // namespace syncml::test
