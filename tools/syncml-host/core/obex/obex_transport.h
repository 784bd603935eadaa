// The agent's transport callbacks on an OBEX client: each message the agent
// sends is one PUT, each message it waits for one GET. The content type on
// the wire follows the session's codec (WBXML or XML text); a notification
// package keeps the type the agent gave it. Counts the traffic and keeps the
// phone's first messages, which carry its device information.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/obex/obex_client.h"
#include "syncml/callback.h"

namespace syncml::host {

class ObexTransport {
public:
    // How many of the phone's first messages are kept.
    static constexpr std::size_t kKeptMessages = 3;

    ObexTransport(ObexClient& client, bool xmlCodec) : client_(client), xml_(xmlCodec) {}

    // The callback record (m_pParam = this); progress reports go to `progress`.
    SSyncMLCallBack CallBack();
    void SetProgressSink(std::function<void(const SSyncMLProgress&)> progress) { progress_ = std::move(progress); }

    // Why the last send or receive failed ("" when none did).
    const std::string& LastError() const { return error_; }
    struct Counts {
        int messagesToPhone = 0, messagesFromPhone = 0;
        std::size_t bytesToPhone = 0, bytesFromPhone = 0;
    };
    const Counts& Traffic() const { return counts_; }
    // The phone's first messages as they arrived.
    const std::vector<std::string>& FirstMessages() const { return first_; }

private:
    static int Send(void* param, unsigned char* data, int len, const char* contentType);
    static int Receive(void* param, unsigned char* buf, int* pLen, const char* contentType);
    static void Progress(void* param, SSyncMLProgress* progress);
    const char* WireType(const char* agentType) const;

    ObexClient& client_;
    bool xml_;
    std::function<void(const SSyncMLProgress&)> progress_;
    std::string error_;
    Counts counts_;
    std::vector<std::string> first_;
};

}  // namespace syncml::host
