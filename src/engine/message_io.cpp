// The ends of every round trip: a peer message received and parsed, the reply
// begun (header taken, Status for it), a document generated and sent.
#include "engine/cycle.h"

#include "engine/access.h"
#include "model/document_fault.h"

namespace syncml::engine {

bool Cycle::Open(Agent& a, unsigned char* buf, int len, PeerMessage& msg) {
    if (buf == nullptr || len < 1) return Fail(a, ErrorCode::kNotSyncML, "an empty message");
    const bool parsed = msg.doc.Parse(buf, len);
    msg.header = parsed ? msg.doc.GetSyncHdr() : nullptr;
    msg.body = parsed ? msg.doc.GetSyncBody() : nullptr;
    if (msg.header != nullptr && msg.body != nullptr) return true;
    return FailUnreadable(a, buf, len, parsed ? "a message without header or body" : "a message that does not parse");
}

int Cycle::FailUnreadable(Agent& a, const unsigned char* buf, int len, const char* otherwise) {
    const Error fault = buf != nullptr && len > 0 ? model::FindDocumentFault(std::string_view(
                                                        reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len)))
                                                  : Error();
    if (!fault.ok()) return Access::Fail(a, Error(fault.code, "the peer's message: " + fault.detail, fault.offset));
    return Fail(a, ErrorCode::kNotSyncML, otherwise);
}

int Cycle::Fail(Agent& a, ErrorCode code, const std::string& detail) { return Access::Fail(a, Error(code, detail)); }

CSyncMLEmtSyncBody* Cycle::BeginReply(Agent& a, const PeerMessage& msg, CSyncMLEmtSyncML& reply) {
    if (!a.ParseHeader(msg.header, reply)) {
        Fail(a, ErrorCode::kNotSyncML, "a message whose header has no MsgID");
        return nullptr;
    }
    CSyncMLEmtSyncBody* out = reply.CreateSyncBody();
    if (out == nullptr) return nullptr;
    a.MakeReplyHeader(out, true);
    return out;
}

bool Cycle::BeginReplyAndProbe(Agent& a, const PeerMessage& msg, CSyncMLEmtSyncML& reply, CSyncMLEmtSyncML& probe,
                               CSyncMLEmtSyncBody*& out, CSyncMLEmtSyncBody*& probeOut) {
    // The probe mirrors the reply one candidate ahead and only measures: it
    // is never sent and consumes no command number. Its header Status is made
    // after the reply's, so it carries the next CmdID, as the message grows.
    a.DeclareSyncML(probe);
    if (!a.ParseHeader(msg.header, reply)) return Fail(a, ErrorCode::kNotSyncML, "a message whose header has no MsgID");
    a.ParseHeader(msg.header, probe);
    out = reply.CreateSyncBody();
    probeOut = probe.CreateSyncBody();
    if (out == nullptr || probeOut == nullptr) return false;
    a.MakeReplyHeader(out, true);
    a.MakeReplyHeader(probeOut, false);
    return true;
}

int Cycle::Send(Agent& a, CSyncMLEmtSyncML& doc) {
    int n = 0;
    const char* xml = doc.MakeXML(n);
    if (xml == nullptr || n < 2) return Fail(a, ErrorCode::kUnsupported, "a reply that could not be written out");
    return a.WriteMsg(reinterpret_cast<unsigned char*>(const_cast<char*>(xml)), n - 1) ? 1 : 0;
}

int Cycle::Receive(Agent& a, unsigned char*& buf, int& len) {
    len = 0;
    buf = a._PrepareRevBuf(len);
    if (buf == nullptr) return 0;
    return a.ReadMsg(buf, len) ? 1 : 0;
}

}  // namespace syncml::engine
