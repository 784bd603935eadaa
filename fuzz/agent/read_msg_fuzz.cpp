// Hands arbitrary bytes to ReadMsg of every transport variant, in both codecs
// and with raw and wide-character modes; the first byte picks the setup. The
// same bytes then go through WriteMsg as a document.
#include <cstdint>
#include <cstring>
#include <string>

#include "syncml/agent.h"

namespace {

struct Host {
    const uint8_t* data;
    int size;
    std::string sent;
};

int Send(void* param, unsigned char* data, int len, const char*) {
    static_cast<Host*>(param)->sent.assign(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
    return 1;
}

int Receive(void* param, unsigned char* buf, int* pLen, const char*) {
    auto* host = static_cast<Host*>(param);
    if (host->size > *pLen) return 0;
    if (host->size > 0) std::memcpy(buf, host->data, static_cast<std::size_t>(host->size));
    *pLen = host->size;
    return 1;
}

class FuzzAgent : public CSyncMLAgent {
public:
    using CSyncMLAgent::SYNCML_MSG_VARIANT;
    int Read(SYNCML_MSG_VARIANT variant) {
        int len = 0;
        unsigned char* buf = _PrepareRevBuf(len);
        if (buf == nullptr) return 0;
        const unsigned char* start = buf;
        const int capacity = len;
        const int ok = _ReadMsgVariant(variant, buf, len);
        // The text handed back must lie inside the receive buffer.
        if (ok && (buf < start || buf + len > start + capacity)) __builtin_trap();
        return ok;
    }
    int Write(SYNCML_MSG_VARIANT variant, std::string text) {
        return _WriteMsgVariant(variant, reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) return 0;
    const uint8_t setup = data[0];
    Host host{data + 1, static_cast<int>(size - 1), {}};
    FuzzAgent agent;
    SSyncMLCallBack cb{&host, Send, Receive, nullptr, nullptr};
    agent.SetCallBack(&cb);
    agent.SetMaxMsgSize(1 << 16);
    if (setup & 0x04) agent.SetXMLCodec();
    if (setup & 0x08) agent.SetRawEncode();
    if (setup & 0x10) agent.SetVDataEncodeWideChar();
    const auto variant = static_cast<FuzzAgent::SYNCML_MSG_VARIANT>(setup & 0x03);
    agent.Read(variant);
    agent.Write(variant, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    return 0;
}
