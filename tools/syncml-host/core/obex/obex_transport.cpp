// The agent's callbacks over OBEX.
#include "core/obex/obex_transport.h"

#include <cstring>
#include <string_view>

#include "core/http/sync_peek.h"

namespace syncml::host {

// The record passes `this` as the parameter and the three static functions as the send, receive
// and progress hooks; the fifth slot stays null.
SSyncMLCallBack ObexTransport::CallBack() {
    return SSyncMLCallBack{this, &ObexTransport::Send, &ObexTransport::Receive, &ObexTransport::Progress, nullptr};
}

// A type naming a notification is passed through unchanged, so a notification package keeps the
// agent's type; any other type, including a null one, is replaced by the codec's type (WBXML
// unless xml_ is set).
const char* ObexTransport::WireType(const char* agentType) const {
    if (agentType != nullptr && std::string_view(agentType).find("notification") != std::string_view::npos)
        return agentType;
    return ContentTypeOf(xml_ ? WireCodec::Xml : WireCodec::Wbxml);
}

// Returns 1 after one successful PUT and 0 otherwise; on failure error_ was set here or by the
// client's Put.
int ObexTransport::Send(void* param, unsigned char* data, int len, const char* contentType) {
    auto* self = static_cast<ObexTransport*>(param);
    if (data == nullptr || len <= 0) {
        self->error_ = "the agent had an empty message to send";
        return 0;
    }
    const std::string_view body(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
    if (!self->client_.Put(self->WireType(contentType), body, self->error_)) return 0;
    self->counts_.messagesToPhone++;
    self->counts_.bytesToPhone += body.size();
    return 1;
}

// On entry *pLen is the room in buf; it goes to Get as the size limit, and on success it is
// overwritten with the body's length.
int ObexTransport::Receive(void* param, unsigned char* buf, int* pLen, const char* contentType) {
    auto* self = static_cast<ObexTransport*>(param);
    if (buf == nullptr || pLen == nullptr || *pLen <= 0) {
        self->error_ = "the agent gave no room for the phone's message";
        return 0;
    }
    std::string body;
    if (!self->client_.Get(self->WireType(contentType), static_cast<std::size_t>(*pLen), body, self->error_)) return 0;
    std::memcpy(buf, body.data(), body.size());
    *pLen = static_cast<int>(body.size());
    self->counts_.messagesFromPhone++;
    self->counts_.bytesFromPhone += body.size();
    // Only the first kKeptMessages (3) bodies are kept, for the device information; later ones are
    // only counted. The body is moved only after its size was added.
    if (self->first_.size() < kKeptMessages) self->first_.push_back(std::move(body));
    return 1;
}

// A report is dropped when the agent passes null or no sink was set.
void ObexTransport::Progress(void* param, SSyncMLProgress* progress) {
    auto* self = static_cast<ObexTransport*>(param);
    if (progress != nullptr && self->progress_) self->progress_(*progress);
}

}  // namespace syncml::host
