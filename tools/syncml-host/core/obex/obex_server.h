// The phone's side of SyncML over OBEX, for the simulated phone: an OBEX
// server (openobex, server mode) on one connection's byte stream that takes
// a CONNECT to the SyncML target (answered with Who and a connection id),
// hands each PUT body and each GET to an endpoint, and checks the connection
// id, the content type and the body size of each request. And a TCP listener
// that hands out the connections.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace syncml::host {

// What the server does with the SyncML messages of a connection.
class ObexEndpoint {
public:
    enum class Answer {
        Ok,      // taken, or `body` holds the answer
        Refuse,  // answered with an OBEX error
        Silent,  // never answered: the request waits until the client gives up
        Drop,    // the link is cut at once
    };
    virtual ~ObexEndpoint() = default;
    virtual void Connected() = 0;
    virtual Answer Deliver(std::string_view type, std::string_view body) = 0;  // a PUT
    virtual Answer Fetch(std::string_view type, std::string& body) = 0;        // a GET
};

struct ObexServerLimits {
    std::size_t maxBody = 4u << 20;        // a larger PUT body is refused
    std::chrono::milliseconds idle{60000};  // a connection silent this long is closed
};

struct ObexConnectionReport {
    bool connected = false;     // the client connected to the SyncML target
    bool disconnected = false;  // and left with DISCONNECT
    int puts = 0, gets = 0, refused = 0;
    std::string end;            // how the connection ended
};

// Serves one connection on fd until the client disconnects, the link drops,
// the endpoint drops it, the idle time passes or `stop` is set. fd stays open.
ObexConnectionReport ServeObexConnection(int fd, ObexEndpoint& endpoint, const std::atomic<bool>& stop,
                                         ObexServerLimits limits = {});

// A TCP listening socket for the simulated phone.
class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    // Port 0 takes any free port. false with `error`.
    bool Listen(const std::string& host, int port, std::string& error);
    int Port() const { return port_; }
    // The next connection, or -1 when `stop` was set first.
    int Accept(const std::atomic<bool>& stop);
    void Close();

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace syncml::host
