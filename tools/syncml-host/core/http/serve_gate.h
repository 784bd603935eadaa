// Who may open a session of `serve`. The credentials in a phone's first
// message are checked here, before any session, store, message buffer or
// folder is made for it: a phone without them, or with wrong ones, is
// answered with a challenge or a refusal and holds nothing. Wrong passwords
// are throttled per client address (a few free tries, then a doubling wait),
// and the nonce of each phone's next MD5 credential is kept here, so that a
// credential is taken once only.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace syncml::host {

struct MessagePeek;

class ServeGate {
public:
    using Clock = std::chrono::steady_clock;
    // Failed tries of one address before it has to wait, and the longest wait.
    // (A client such as SyncEvolution answers up to five challenges in one sync.)
    static constexpr int kFreeTries = 10;
    static constexpr std::chrono::seconds kLongestWait{600};
    // Addresses and phones remembered at most (the oldest are forgotten first).
    static constexpr std::size_t kRemembered = 4096;

    // `user` empty: every phone passes unseen. `accept`: CSyncMLAgent::SYNCML_AUTH_*.
    ServeGate(std::string user, std::string password, int accept);

    struct Verdict {
        enum Kind { Pass, Challenge, Refuse, Wait } kind = Pass;
        int code = 200;          // Challenge, Refuse: the status for the phone's header (401, 407)
        std::string chal;        // Challenge: the Chal element to send
        int retryAfter = 0;      // Wait: seconds until the address may try again
        std::string nonce;       // Pass: the nonce the session's agent is to check (SetAuthNonce)
        std::string why;         // for the log: what was wrong
    };
    // The verdict on the first message of a session, from client `address`.
    Verdict Check(const std::string& address, const MessagePeek& peek, Clock::time_point now = Clock::now());

    // The nonce a session's agent gave `device` for its next MD5 credential.
    void KeepNonce(const std::string& device, const std::string& nonce);

private:
    struct Tries {
        int failed = 0;
        Clock::time_point last, until;
    };
    Verdict Challenged(const std::string& device, int code, std::string why);
    void Failed(const std::string& address, Clock::time_point now);

    std::string user_, password_;
    int accept_;
    std::mutex mutex_;
    std::map<std::string, Tries> tries_;        // by client address
    std::map<std::string, std::string> nonces_;  // by phone (header Source)
};

}  // namespace syncml::host
