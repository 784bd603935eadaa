// The HTTP side of `serve` (libmicrohttpd): one event loop holds every
// connection, so that slow or idle clients cost a socket and a small buffer
// but never a worker; each complete request is answered by a small pool of
// workers with a bounded queue. Every limit holds whatever the client sends:
// the body (announced or chunked, never decompressed), the time a request may
// take, the connections of one address, of one address group (an IPv6 /64)
// and of all.
//
// A request is answered only when its Host header names the address the
// client reached (or "localhost" on loopback, or a name given in
// `hostNames`), and when it comes neither from a web page (an Origin header)
// nor as a form (a content type a browser may send anywhere without asking):
// a page of another site, even one whose name is made to resolve to this
// machine, can neither reach a session nor read an answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace syncml::host {

// TLS 1.2 and 1.3 with forward-secret key exchanges only (GnuTLS priority string).
inline constexpr const char* kDefaultTlsPriority =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA:+DHE-RSA";

// One POST as the server sees it, and its answer: what the HTTP layer hands
// over and sends back, so that the handling runs without a socket too.
struct HttpPost {
    std::string contentType;
    std::string body;
    std::string remoteAddr;
    std::string path;    // the request's path ("/sync/<token>")
    std::string host;    // its Host header, as the client wrote it (may be empty)
    bool secure = false; // it came over TLS
};
struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    int retryAfter = 0;  // > 0: a Retry-After header of that many seconds
};

struct HttpLimits {
    std::size_t maxBody = 16u * 1024 * 1024;  // larger bodies: 413, or the connection is closed
    // The limit for a request to `path`, at most maxBody (not set: maxBody).
    // A server takes large bodies only where a session already is.
    std::function<std::size_t(const std::string& path)> bodyLimit;
    std::size_t maxBuffered = 64u * 1024 * 1024;  // bodies of all connections together; beyond: closed
    int perAddress = 16;       // connections at once from one client address; more are closed at once
    int perGroup = 16;         // the same for all addresses of one group (an IPv6 /64) together
    int maxConnections = 512;  // connections at once from all addresses
    int idleSeconds = 15;      // a connection that sends nothing for this long is closed
    // A request's headers arrive within this (from the connection's start, or
    // the end of its last request), however slowly they trickle in.
    std::chrono::milliseconds headerLimit{20000};
    std::chrono::milliseconds requestLimit{60000};  // a request's body arrives within this after its headers
    int workers = 4;           // requests answered at once
    std::size_t queued = 64;   // complete requests waiting for a worker; more get 503
    // Names the Host header may give besides the address reached (`serve --host-name`).
    std::vector<std::string> hostNames;
    std::string tlsPriority = kDefaultTlsPriority;  // for HTTPS (`serve --tls-priority`)
};

class HttpListener {
public:
    using Handler = std::function<HttpAnswer(const HttpPost&)>;
    HttpListener(Handler handler, HttpLimits limits);
    ~HttpListener();
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Listens on an IPv4 or IPv6 address ("localhost" is 127.0.0.1); port 0
    // takes any free port. With a certificate and key (PEM text) it speaks
    // HTTPS only. false with `error`.
    bool Start(const std::string& bind, int port, const std::string& certPem, const std::string& keyPem,
               std::string& error);
    int Port() const;
    // Stops taking requests, lets the requests being answered finish (the
    // caller makes their handlers return), then closes every connection.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True for an address of the loopback range (127.0.0.0/8, ::1, "localhost").
bool IsLoopbackAddress(const std::string& address);

}  // namespace syncml::host
