// The credentials check of a session's first message, the throttle of wrong
// passwords per client address and the phones' nonces.
#include "core/http/serve_gate.h"

#include <algorithm>
#include <utility>

#include "core/http/sync_peek.h"
#include "syncml/agent.h"
#include "syncml/credentials.h"

namespace syncml::host {

namespace {

// Wrong tries of an address count for a day (a success clears them at once).
constexpr auto kForgetAfter = std::chrono::hours(24);

std::string ChalXml(bool md5, const std::string& wireNonce) {
    std::string x = "<Chal><Meta><Type xmlns=\"syncml:metinf\">";
    x += md5 ? "syncml:auth-md5" : "syncml:auth-basic";
    x += "</Type><Format xmlns=\"syncml:metinf\">b64</Format>";
    if (md5) x += "<NextNonce xmlns=\"syncml:metinf\">" + wireNonce + "</NextNonce>";
    return x + "</Meta></Chal>";
}

}  // namespace

ServeGate::ServeGate(std::string user, std::string password, int accept)
    : user_(std::move(user)), password_(std::move(password)), accept_(accept) {}

ServeGate::Verdict ServeGate::Challenged(const std::string& device, int code, std::string why) {
    Verdict v;
    v.kind = Verdict::Challenge;
    v.code = code;
    v.why = std::move(why);
    // MD5 whenever it is taken: a phone that can answer it does, and its
    // password never travels. Basic only when nothing else is taken.
    const bool md5 = accept_ != CSyncMLAgent::SYNCML_AUTH_BASIC;
    std::string wire;
    if (md5) {
        char nonce[64], encoded[64];
        if (!SyncMLNewAuthNonce(nonce, encoded, sizeof nonce)) {
            v.kind = Verdict::Refuse;
            return v;
        }
        if (nonces_.size() >= kRemembered && nonces_.find(device) == nonces_.end()) nonces_.erase(nonces_.begin());
        nonces_[device] = nonce;
        wire = encoded;
    }
    v.chal = ChalXml(md5, wire);
    return v;
}

void ServeGate::Failed(const std::string& address, Clock::time_point now) {
    if (tries_.size() >= kRemembered && tries_.find(address) == tries_.end()) {
        std::erase_if(tries_, [&](const auto& t) { return now - t.second.last > kForgetAfter && now >= t.second.until; });
        if (tries_.size() >= kRemembered) {
            tries_.erase(std::min_element(tries_.begin(), tries_.end(), [](const auto& a, const auto& b) {
                return a.second.last < b.second.last;
            }));
        }
    }
    Tries& t = tries_[address];
    if (now - t.last > kForgetAfter && now >= t.until) t.failed = 0;
    t.failed++;
    t.last = now;
    if (t.failed >= kFreeTries) {
        // 1 s after the last free try, then twice as long after each further one.
        const int doublings = std::min(t.failed - kFreeTries, 20);
        t.until = now + std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kLongestWait);
    }
}

ServeGate::Verdict ServeGate::Check(const std::string& address, const MessagePeek& peek, Clock::time_point now) {
    Verdict v;
    if (user_.empty()) return v;
    std::lock_guard lock(mutex_);
    const auto tries = tries_.find(address);
    if (tries != tries_.end() && now < tries->second.until) {
        v.kind = Verdict::Wait;
        v.retryAfter = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(tries->second.until - now).count());
        v.why = "too many wrong credentials from this address";
        return v;
    }
    const auto known = nonces_.find(peek.sourceUri);
    const std::string nonce = known != nonces_.end() ? known->second : "";
    const int verdict = SyncMLCheckCredential(user_.c_str(), password_.c_str(), accept_, peek.credType.c_str(),
                                              peek.hasCred ? peek.credData.c_str() : nullptr, nonce.c_str());
    switch (verdict) {
        case SYNCML_CRED_ACCEPTED:
            // The nonce is used up: the same message sent again is not taken.
            if (known != nonces_.end()) nonces_.erase(known);
            if (tries != tries_.end()) tries_.erase(tries);
            v.nonce = nonce;
            return v;
        case SYNCML_CRED_MISSING:
            return Challenged(peek.sourceUri, 407, "no credentials");
        case SYNCML_CRED_WRONG_TYPE:
            return Challenged(peek.sourceUri, 401, "credentials of a kind not taken");
        case SYNCML_CRED_WRONG_DIGEST:
            // A digest over a nonce this server gave is a wrong password; one
            // without such a nonce (a new phone, a restarted server) is not.
            if (!nonce.empty()) Failed(address, now);
            return Challenged(peek.sourceUri, 401, nonce.empty() ? "a digest without a nonce" : "wrong credentials");
        default:
            // Wrong Basic credentials stay wrong however often they are sent: no challenge.
            Failed(address, now);
            v.kind = Verdict::Refuse;
            v.code = 401;
            v.why = "wrong credentials";
            return v;
    }
}

void ServeGate::KeepNonce(const std::string& device, const std::string& nonce) {
    std::lock_guard lock(mutex_);
    if (nonce.empty()) return;
    if (nonces_.size() >= kRemembered && nonces_.find(device) == nonces_.end()) nonces_.erase(nonces_.begin());
    nonces_[device] = nonce;
}

}  // namespace syncml::host
