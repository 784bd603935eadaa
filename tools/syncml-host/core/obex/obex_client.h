// The PC's side of SyncML over OBEX: an OBEX client (openobex) that CONNECTs
// to the phone's SyncML target, PUTs each message of the PC, GETs each
// message of the phone and DISCONNECTs at the end. Every request after the
// CONNECT carries the connection id the phone gave first; PUT and GET carry
// the message's content type. A request that makes no progress for the
// timeout (a whole packet that moves the request on: an empty CONTINUE does
// not), a link open past its deadline, a dropped link, a packet that is not
// valid OBEX or a body over the limit ends the link.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/obex/obex_address.h"
#include "core/obex/obex_link.h"

namespace syncml::host {

inline constexpr std::string_view kSyncMLTarget = "SYNCML-SYNC";

struct ObexLimits {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds timeout{30000};  // a request without progress for this long fails
    std::size_t maxBody = 4u << 20;            // the largest body taken from the phone
    // The whole exchange, from the CONNECT on, ends this long after it began
    // however the phone keeps it going (zero: no deadline).
    std::chrono::milliseconds deadline{0};
    // The monotonic clock both are measured with (tests give their own).
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

class ObexClient {
public:
    explicit ObexClient(ObexLimits limits = {}) : limits_(limits) {}
    ~ObexClient();
    ObexClient(const ObexClient&) = delete;
    ObexClient& operator=(const ObexClient&) = delete;

    // Opens the link to `address` and connects to the SyncML target.
    bool Connect(const ObexAddress& address, std::string& error);
    // The same on a byte stream the caller opened; the client owns fd afterwards.
    bool ConnectOnFd(int fd, std::string& error);

    bool Put(std::string_view type, std::string_view body, std::string& error);
    // The phone's next message; at most min(limit, maxBody) bytes are taken.
    bool Get(std::string_view type, std::size_t limit, std::string& body, std::string& error);
    // DISCONNECT while the link is up, then the link is closed. Safe to call twice.
    void Disconnect();

    bool Up() const { return up_; }
    bool HasConnectionId() const { return hasId_; }
    std::uint32_t ConnectionId() const { return connectionId_; }

private:
    struct Request {
        int command = 0;
        bool done = false;
        bool linkLost = false;
        bool garbled = false;
        bool tooLarge = false;
        bool streaming = false;
        int progress = 0;  // events that moved the request on
        std::string why;   // garbled: what was wrong
        int response = 0;
        std::size_t limit = 0;
        std::string body;
        std::string who;
        bool hasId = false;
        std::uint32_t id = 0;
    };

    bool Connected(std::string& error);
    obex_object_t* NewRequest(int command, std::string_view type);
    bool Run(obex_object_t* object, Request& request, std::string& error);
    static void OnEvent(obex_t* handle, obex_object_t* object, int mode, int event, int command, int response);

    ObexLimits limits_;
    ObexLimits::Clock::time_point end_{};  // the deadline of the link open now
    ObexLink link_;
    Request* current_ = nullptr;
    bool up_ = false;
    bool hasId_ = false;
    std::uint32_t connectionId_ = 0;
};

}  // namespace syncml::host
