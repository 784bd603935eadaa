// Who may open a session of `serve`. The credentials in a phone's first
// message are checked here, before any session, store, message buffer or
// folder is made for it: a phone without them, or with wrong ones, is
// answered with a challenge or a refusal and holds nothing.
//
// Every failed check counts, whatever was wrong (a wrong password, a kind of
// credential not taken or unknown, a digest over no nonce this server gave):
// against the client's address group (an IPv6 /64 as one) and against the
// account. A few free tries each, then a doubling wait; failures are forgiven
// one at a time as time passes, and a success forgives nothing (whoever else
// is behind the same address keeps its count). Only a first message without
// any credential is not a failure: it is answered with a challenge.
//
// The nonces of a phone's next MD5 credential are kept per phone and address
// group (the last few), so that a stranger who asks for challenges under the
// phone's name gets nonces of its own and never replaces the phone's; a
// nonce is taken once.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace syncml::host {

struct MessagePeek;

class ServeGate {
public:
    using Clock = std::chrono::steady_clock;
    // Failed tries of one address group, and of the account from all groups,
    // before a wait. (A client such as SyncEvolution answers up to five
    // challenges in one sync.)
    static constexpr int kFreeTries = 10;
    static constexpr int kAccountFreeTries = 30;
    static constexpr std::chrono::seconds kLongestWait{600};
    // One failure is forgiven each time this passes without a new one.
    static constexpr std::chrono::minutes kForgiveOne{5};
    // Address groups remembered at most (the oldest are forgotten first), and
    // phones with a nonce in one group.
    static constexpr std::size_t kRemembered = 4096;
    static constexpr std::size_t kNoncesPerGroup = 16;
    // Nonces outstanding per phone in one group: a challenge given while the
    // phone's last session was still handing it its next nonce leaves both.
    static constexpr std::size_t kNoncesPerPhone = 4;

    // `user` empty: every phone passes unseen. `accept`: CSyncMLAgent::SYNCML_AUTH_*.
    ServeGate(std::string user, std::string password, int accept);

    struct Verdict {
        enum Kind { Pass, Challenge, Refuse, Wait } kind = Pass;
        int code = 200;          // Challenge, Refuse: the status for the phone's header (401, 407)
        std::string chal;        // Challenge, and Refuse of a wrong digest: the Chal element to send
        int retryAfter = 0;      // Wait: seconds until the address may try again
        std::string nonce;       // Pass: the nonce the session's agent is to check (SetAuthNonce)
        std::string why;         // for the log: what was wrong
    };
    // The verdict on the first message of a session, from client `address`;
    // `secure`: it came over TLS. Basic credentials are taken in clear only
    // when they were asked for by name (SYNCML_AUTH_BASIC): under "any" a
    // request without TLS must give MD5.
    Verdict Check(const std::string& address, const MessagePeek& peek, bool secure = false,
                  Clock::time_point now = Clock::now());

    // The nonce a session's agent gave `device` for its next MD5 credential;
    // it holds for the address group the device last passed from.
    void KeepNonce(const std::string& device, const std::string& nonce, Clock::time_point now = Clock::now());

private:
    struct Tries {
        int failed = 0;
        Clock::time_point forgiven, until;  // the last forgiving (or failure), the end of the wait
    };
    struct Nonce {
        std::string value;
        Clock::time_point given;
    };
    using Nonces = std::vector<Nonce>;  // the oldest first
    // The check against each nonce the phone may have used (none: without one).
    int CheckAgainst(const MessagePeek& peek, int accept, Nonces* nonces, std::string& used) const;
    Verdict Challenged(const std::string& group, const std::string& device, int code, std::string why,
                       Clock::time_point now);
    void Failed(Tries& tries, int free, Clock::time_point now);
    Tries& GroupTries(const std::string& group, Clock::time_point now);
    void SetNonce(const std::string& group, const std::string& device, std::string nonce, Clock::time_point now);
    static void Forgive(Tries& tries, Clock::time_point now);

    std::string user_, password_;
    int accept_;
    std::mutex mutex_;
    Tries account_;
    std::map<std::string, Tries> tries_;                         // by address group
    std::map<std::string, std::map<std::string, Nonces>> nonces_;  // by address group, then phone (header Source)
    std::map<std::string, std::string> passedFrom_;              // phone -> the group it last passed from
};

}  // namespace syncml::host
