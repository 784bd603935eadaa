// The credentials check of a session's first message, the throttle of failed
// checks per address group and per account, and the phones' nonces.
#include "core/http/serve_gate.h"

#include <algorithm>
#include <utility>

#include "core/http/address_group.h"
#include "core/http/sync_peek.h"
#include "syncml/agent.h"
#include "syncml/credentials.h"

namespace syncml::host {

namespace {

// The Chal element of a challenge; only the MD5 one carries a nonce, in the encoded form the phone
// is sent.
std::string ChalXml(bool md5, const std::string& wireNonce) {
    std::string x = "<Chal><Meta><Type xmlns=\"syncml:metinf\">";
    x += md5 ? "syncml:auth-md5" : "syncml:auth-basic";
    x += "</Type><Format xmlns=\"syncml:metinf\">b64</Format>";
    if (md5) x += "<NextNonce xmlns=\"syncml:metinf\">" + wireNonce + "</NextNonce>";
    return x + "</Meta></Chal>";
}

// Drops the entry of `map` that `older` orders first.
template <typename Map, typename Older>
void DropOldest(Map& map, Older older) {
    // A linear scan over the whole map for each eviction; an empty map is left as it is.
    if (!map.empty()) map.erase(std::min_element(map.begin(), map.end(), older));
}

}  // namespace

ServeGate::ServeGate(std::string user, std::string password, int accept)
    : user_(std::move(user)), password_(std::move(password)), accept_(accept) {}

// Three bounds apply: kRemembered groups, kNoncesPerGroup phones in a group, kNoncesPerPhone
// nonces per phone. An entry is evicted only to make room for a new key, never when an existing
// one is updated.
void ServeGate::SetNonce(const std::string& group, const std::string& device, std::string nonce,
                         Clock::time_point now) {
    if (nonces_.size() >= kRemembered && nonces_.find(group) == nonces_.end()) {
        // A group's age is the newest nonce given to any of its phones. This reads back() of every
        // list, so each kept list must be non-empty; Check removes emptied lists to keep this
        // true.
        DropOldest(nonces_, [](const auto& a, const auto& b) {
            auto newest = [](const auto& phones) {
                Clock::time_point t{};
                for (const auto& p : phones) t = std::max(t, p.second.back().given);
                return t;
            };
            return newest(a.second) < newest(b.second);
        });
    }
    auto& phones = nonces_[group];
    if (phones.size() >= kNoncesPerGroup && phones.find(device) == phones.end())
        DropOldest(phones, [](const auto& a, const auto& b) { return a.second.back().given < b.second.back().given; });
    Nonces& kept = phones[device];
    // With four nonces already kept, the fifth evicts the oldest: the list stays oldest first.
    if (kept.size() >= kNoncesPerPhone) kept.erase(kept.begin());
    kept.push_back(Nonce{std::move(nonce), now});
}

// The nonces are tried newest first. The loop stops at the first acceptance, or at any verdict
// other than a wrong digest, because then the nonce played no part.
int ServeGate::CheckAgainst(const MessagePeek& peek, int accept, Nonces* nonces, std::string& used) const {
    const char* data = peek.hasCred ? peek.credData.c_str() : nullptr;
    const auto check = [&](const std::string& nonce) {
        return SyncMLCheckCredential(user_.c_str(), password_.c_str(), accept, peek.credType.c_str(), data,
                                     nonce.c_str());
    };
    // With no nonce kept, a wrong digest leaves `used` empty, which Check answers with a fresh
    // challenge instead of a refusal.
    if (nonces == nullptr || nonces->empty()) return check("");
    int verdict = SYNCML_CRED_WRONG_DIGEST;
    for (auto n = nonces->rbegin(); n != nonces->rend(); ++n) {
        verdict = check(n->value);
        if (verdict == SYNCML_CRED_ACCEPTED) {
            used = n->value;
            // std::next(n).base() is the forward iterator to the element `n` points at.
            nonces->erase(std::next(n).base());  // used up: the same message sent again is not taken
            return verdict;
        }
        if (verdict != SYNCML_CRED_WRONG_DIGEST) return verdict;  // the nonce does not matter to it
    }
    // Every nonce gave a wrong digest; the list is non-empty here, so `used` is set and Check
    // treats the failure as a wrong password.
    used = nonces->back().value;
    return verdict;
}

ServeGate::Verdict ServeGate::Challenged(const std::string& group, const std::string& device, int code,
                                         std::string why, Clock::time_point now) {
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
        // When no nonce can be made, the answer becomes a refusal with the same code and reason
        // but no Chal.
        if (!SyncMLNewAuthNonce(nonce, encoded, sizeof nonce)) {
            v.kind = Verdict::Refuse;
            return v;
        }
        // The raw nonce is kept for checking; the encoded one goes to the phone.
        SetNonce(group, device, nonce, now);
        wire = encoded;
    }
    v.chal = ChalXml(md5, wire);
    return v;
}

// One failure is forgiven per whole kForgiveOne since the mark, and the remainder carries over.
// Example: failed 3, mark at t0, now t0+12 min gives 2 steps, failed 1, and a mark at t0+10 min.
// With nothing to forgive, the mark follows `now`, so a later failure's interval starts fresh.
void ServeGate::Forgive(Tries& t, Clock::time_point now) {
    if (t.failed == 0 || now < t.forgiven) {
        t.forgiven = std::max(t.forgiven, now);
        return;
    }
    const auto steps = (now - t.forgiven) / kForgiveOne;
    t.failed = static_cast<int>(std::max<long long>(0, t.failed - static_cast<long long>(steps)));
    t.forgiven = t.failed == 0 ? now : t.forgiven + steps * kForgiveOne;
}

ServeGate::Tries& ServeGate::GroupTries(const std::string& group, Clock::time_point now) {
    // Room is made only for a new group: first every group with no failures and no running wait is
    // dropped, then, if still full, the one least recently forgiven or failed.
    if (tries_.size() >= kRemembered && tries_.find(group) == tries_.end()) {
        for (auto t = tries_.begin(); t != tries_.end();) {
            Forgive(t->second, now);
            t = t->second.failed == 0 && now >= t->second.until ? tries_.erase(t) : std::next(t);
        }
        if (tries_.size() >= kRemembered)
            DropOldest(tries_, [](const auto& a, const auto& b) { return a.second.forgiven < b.second.forgiven; });
    }
    Tries& t = tries_[group];
    Forgive(t, now);
    return t;
}

// Forgiving first, then counting, then resetting the mark, means a failure restarts the clock
// before any further failure is forgiven.
void ServeGate::Failed(Tries& t, int free, Clock::time_point now) {
    Forgive(t, now);
    t.failed++;
    t.forgiven = now;
    if (t.failed >= free) {
        // 1 s after the last free try, then twice as long after each further one.
        const int doublings = std::min(t.failed - free, 20);
        t.until = now + std::min<std::chrono::seconds>(std::chrono::seconds(1LL << doublings), kLongestWait);
    }
}

ServeGate::Verdict ServeGate::Check(const std::string& address, const MessagePeek& peek, bool secure,
                                    Clock::time_point now) {
    Verdict v;
    // No account configured: Pass with no nonce, and no lock or count is touched.
    if (user_.empty()) return v;
    std::lock_guard lock(mutex_);
    const std::string group = AddressGroup(address);
    Tries& tries = GroupTries(group, now);
    // Either wait blocks the check; the reason names the group when its wait is the one still
    // running.
    const Clock::time_point until = std::max(tries.until, account_.until);
    if (now < until) {
        v.kind = Verdict::Wait;
        // Rounded up: 1.2 s left is announced as 2.
        v.retryAfter = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(until - now).count());
        v.why = now < tries.until ? "too many failed credential checks from this address"
                                  : "too many failed credential checks for this account";
        return v;
    }
    const auto phones = nonces_.find(group);
    Nonces* kept = nullptr;
    if (phones != nonces_.end()) {
        // Nonces are found by group and header Source, so the same phone name from another address
        // group finds none of them.
        const auto known = phones->second.find(peek.sourceUri);
        if (known != phones->second.end()) kept = &known->second;
    }
    // Under "any" without TLS, only MD5 is taken.
    const int accept = accept_ == CSyncMLAgent::SYNCML_AUTH_ANY && !secure ? CSyncMLAgent::SYNCML_AUTH_MD5 : accept_;
    std::string nonce;
    const int verdict = CheckAgainst(peek, accept, kept, nonce);
    // `kept` is non-null only when `phones` was found, so erasing through it is valid; emptied
    // lists and groups are removed to keep every kept list non-empty.
    if (kept != nullptr && kept->empty()) {
        phones->second.erase(peek.sourceUri);
        if (phones->second.empty()) nonces_.erase(phones);
    }
    if (verdict == SYNCML_CRED_ACCEPTED) {
        // When full, the entry removed is the first in key order, not the oldest.
        if (passedFrom_.size() >= kRemembered && passedFrom_.find(peek.sourceUri) == passedFrom_.end())
            passedFrom_.erase(passedFrom_.begin());
        passedFrom_[peek.sourceUri] = group;
        v.nonce = nonce;
        return v;
    }
    // A first message without credentials only gets a challenge; no failure is counted against the
    // group or the account.
    if (verdict == SYNCML_CRED_MISSING) return Challenged(group, peek.sourceUri, 407, "no credentials", now);
    // Every other failure counts against both the group and the account before its answer is
    // chosen.
    Failed(tries, kFreeTries, now);
    Failed(account_, kAccountFreeTries, now);
    switch (verdict) {
        case SYNCML_CRED_WRONG_TYPE:
            return Challenged(group, peek.sourceUri, 401, "credentials of a kind not taken", now);
        case SYNCML_CRED_WRONG_DIGEST:
            // A digest over no nonce this server gave this phone here (a new
            // phone, a restarted server) is answered with one.
            if (nonce.empty()) return Challenged(group, peek.sourceUri, 401, "a digest without a nonce", now);
            // A wrong password: refused, with the challenge for the next try.
            v = Challenged(group, peek.sourceUri, 401, "wrong credentials", now);
            // The challenge stays in `chal`, so the refusal still carries the next nonce; if
            // making the nonce failed, the verdict is already Refuse.
            if (v.kind == Verdict::Challenge) v.kind = Verdict::Refuse;
            return v;
        default:
            // Wrong Basic credentials stay wrong however often they are sent: no challenge.
            v.kind = Verdict::Refuse;
            v.code = 401;
            v.why = "wrong credentials";
            return v;
    }
}

void ServeGate::KeepNonce(const std::string& device, const std::string& nonce, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto from = passedFrom_.find(device);
    // A nonce is kept only for a device that has passed Check, under the group it last passed
    // from; an empty nonce is ignored.
    if (nonce.empty() || from == passedFrom_.end()) return;
    SetNonce(from->second, device, nonce, now);
}

}  // namespace syncml::host
