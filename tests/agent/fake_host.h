// A host for transport tests: callbacks backed by a queue of messages to hand
// to the agent and a list of the messages the agent sent.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "syncml/callback.h"

namespace syncml::test {

struct FakeHost {
    std::deque<std::string> incoming;      // next messages from the phone
    std::vector<std::string> sent;         // messages the agent sent
    std::vector<std::string> contentTypes; // content type of every transport call
    bool failSend = false;
    int reportExtra = 0;                   // added to the received count (a lying host)

    SSyncMLCallBack Record() {
        return SSyncMLCallBack{this, &Send, &Receive, nullptr, nullptr};
    }

    static int Send(void* param, unsigned char* data, int len, const char* contentType) {
        auto* host = static_cast<FakeHost*>(param);
        host->contentTypes.push_back(contentType);
        if (host->failSend) return 0;
        host->sent.emplace_back(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
        return 1;
    }

    static int Receive(void* param, unsigned char* buf, int* pLen, const char* contentType) {
        auto* host = static_cast<FakeHost*>(param);
        host->contentTypes.push_back(contentType);
        if (host->incoming.empty()) return 0;
        const std::string next = host->incoming.front();
        host->incoming.pop_front();
        if (next.size() > static_cast<std::size_t>(*pLen)) return 0;
        std::memcpy(buf, next.data(), next.size());
        *pLen = static_cast<int>(next.size()) + host->reportExtra;
        return 1;
    }
};

}  // namespace syncml::test
