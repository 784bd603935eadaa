// The message hand-over between an HTTP handler and a session's agent thread.
#include "core/http/phone_channel.h"

#include <cstring>

namespace syncml::host {

// Clearing answered_ makes a later AwaitRepeat wait for the agent's next Deliver instead of
// returning the previous answer. Because postedId_ is overwritten, only the latest MsgID counts as
// a repeat.
void PhoneChannel::Post(std::string body, std::string msgId) {
    std::lock_guard lock(mutex_);
    counts_.messagesIn++;
    counts_.bytesIn += body.size();
    inbox_.push_back(std::move(body));
    postedId_ = std::move(msgId);
    answered_ = false;
    cv_.notify_all();
}

bool PhoneChannel::IsRepeat(const std::string& msgId) const {
    std::lock_guard lock(mutex_);
    // An empty msgId never matches, so a message without a MsgID is never taken for a repeat.
    return !msgId.empty() && msgId == postedId_;
}

PhoneChannel::Await PhoneChannel::AwaitRepeat(std::string& out, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, limit, [this] { return answered_ || ended_; })) return Await::Timeout;
    // An answer that is already there wins over ended_. Ended comes back only when the session
    // ended before the agent answered the message posted last.
    if (!answered_) return Await::Ended;
    out = lastAnswer_;
    return Await::Reply;
}

PhoneChannel::Await PhoneChannel::AwaitReply(std::string& out, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, limit, [this] { return reply_.has_value() || ended_; })) return Await::Timeout;
    if (reply_) {
        // The reply is moved out and reset, so each delivered message reaches at most one
        // AwaitReply; lastAnswer_ keeps its copy for repeats.
        out = std::move(*reply_);
        reply_.reset();
        return Await::Reply;
    }
    return Await::Ended;
}

bool PhoneChannel::Take(std::string& body) {
    std::unique_lock lock(mutex_);
    // A timeout sets timedOut_, which stays set.
    if (!cv_.wait_for(lock, idle_, [this] { return !inbox_.empty() || closed_; })) {
        timedOut_ = true;
        return false;
    }
    // After Close, messages still in the inbox are handed out first; false comes only once the
    // inbox is empty.
    if (inbox_.empty()) return false;
    body = std::move(inbox_.front());
    inbox_.pop_front();
    return true;
}

void PhoneChannel::Deliver(std::string bytes) {
    std::lock_guard lock(mutex_);
    counts_.messagesOut++;
    counts_.bytesOut += bytes.size();
    // Copied into lastAnswer_ before reply_ takes the bytes, so a repeated message still gets this
    // answer after AwaitReply has consumed reply_.
    lastAnswer_ = bytes;
    answered_ = true;
    reply_ = std::move(bytes);
    cv_.notify_all();
}

void PhoneChannel::End(bool ok) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    endedOk_ = ok;
    cv_.notify_all();
}

bool PhoneChannel::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

bool PhoneChannel::EndedOk() const {
    std::lock_guard lock(mutex_);
    return endedOk_;
}

void PhoneChannel::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    cv_.notify_all();
}

bool PhoneChannel::Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

bool PhoneChannel::TimedOut() const {
    std::lock_guard lock(mutex_);
    return timedOut_;
}

PhoneChannel::Counts PhoneChannel::Traffic() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

SSyncMLCallBack PhoneChannel::CallBack() {
    return SSyncMLCallBack{this, &SendCb, &ReceiveCb, nullptr, nullptr};
}

int PhoneChannel::SendCb(void* param, unsigned char* data, int len, const char*) {
    // A null or empty buffer gives 0 and is neither counted nor delivered.
    if (data == nullptr || len <= 0) return 0;
    static_cast<PhoneChannel*>(param)->Deliver(std::string(reinterpret_cast<const char*>(data),
                                                           static_cast<std::size_t>(len)));
    return 1;
}

int PhoneChannel::ReceiveCb(void* param, unsigned char* buf, int* pLen, const char*) {
    if (buf == nullptr || pLen == nullptr) return 0;
    std::string body;
    if (!static_cast<PhoneChannel*>(param)->Take(body)) return 0;
    // The message has already left the inbox, so one larger than *pLen is lost and the agent gets
    // 0. Otherwise *pLen is set to the number of bytes copied.
    if (body.size() > static_cast<std::size_t>(*pLen)) return 0;  // larger than the agent's buffer
    std::memcpy(buf, body.data(), body.size());
    *pLen = static_cast<int>(body.size());
    return 1;
}

}  // namespace syncml::host
