// The OBEX server of the simulated phone.
#include "core/obex/obex_server.h"

#include "core/obex/obex_headers.h"

#include <netdb.h>
#include <openobex/obex.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/obex/obex_link.h"

namespace syncml::host {
namespace {

// The target a CONNECT must name; the same bytes go back in the Who header of the answer.
constexpr std::string_view kTarget = "SYNCML-SYNC";

// The only content types a PUT or GET is served for.
bool SyncMLType(std::string_view type) {
    return type == "application/vnd.syncml+wbxml" || type == "application/vnd.syncml+xml" ||
           type == "application/vnd.syncml.ds.notification";
}

// The state of one client connection, reached from openobex's callback through the handle's user
// data; `body` gathers a PUT's streamed body, and `finished` ends the serving loop and makes the
// callback ignore later events.
struct Connection {
    int fd;
    ObexEndpoint& endpoint;
    const std::atomic<bool>& stop;
    ObexServerLimits limits;
    ObexConnectionReport report{};
    std::uint32_t id = 0;
    std::string body;
    bool tooLarge = false;
    bool finished = false;
};

// Waits until the client hangs up or the server stops: the answer that never comes.
void StaySilent(Connection& c) {
    // Waits at most the idle limit, polling in 100 ms slices so that a stop request or a hang-up
    // is seen soon.
    const auto until = std::chrono::steady_clock::now() + c.limits.idle;
    while (!c.stop && std::chrono::steady_clock::now() < until) {
        pollfd p{c.fd, POLLRDHUP, 0};
        if (poll(&p, 1, 100) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
    }
    // Shutting the socket down ends the link for the client; `finished` then makes OnEvent ignore
    // anything still in flight.
    shutdown(c.fd, SHUT_RDWR);
    c.finished = true;
}

void SetResponse(obex_object_t* object, int response) {
    // The same code is set both as the continue and the final response.
    OBEX_ObjectSetRsp(object, static_cast<std::uint8_t>(response), static_cast<std::uint8_t>(response));
}

// The request's headers: connection id, type, target.
struct Headers {
    bool hasId = false;
    std::uint32_t id = 0;
    std::string type, target;
};

// Collects the headers of interest; when a header comes twice, the later one wins.
Headers ReadHeaders(obex_t* handle, obex_object_t* object) {
    Headers h;
    std::uint8_t hi = 0;
    obex_headerdata_t hv{};
    std::uint32_t size = 0;
    while (OBEX_ObjectGetNextHeader(handle, object, &hi, &hv, &size) > 0) {
        if (hi == obex_header::kConnection) {
            h.hasId = true;
            h.id = hv.bq4;
        } else if (hi == obex_header::kType && hv.bs != nullptr) {
            h.type.assign(reinterpret_cast<const char*>(hv.bs), size);
            // The type's trailing zero byte is dropped so it compares equal to the plain strings
            // in SyncMLType; the target is kept exactly as sent.
            if (!h.type.empty() && h.type.back() == '\0') h.type.pop_back();
        } else if (hi == obex_header::kTarget && hv.bs != nullptr) {
            h.target.assign(reinterpret_cast<const char*>(hv.bs), size);
        }
    }
    return h;
}

void Apply(Connection& c, obex_object_t* object, ObexEndpoint::Answer answer) {
    switch (answer) {
        // Ok keeps the success response set when the request came in.
        case ObexEndpoint::Answer::Ok: break;
        case ObexEndpoint::Answer::Refuse:
            c.report.refused++;
            SetResponse(object, OBEX_RSP_FORBIDDEN);
            break;
        case ObexEndpoint::Answer::Silent: StaySilent(c); break;
        case ObexEndpoint::Answer::Drop:
            shutdown(c.fd, SHUT_RDWR);
            c.finished = true;
            c.report.end = "dropped by the phone";
            break;
    }
}

void OnRequest(Connection& c, obex_t* handle, obex_object_t* object, int command) {
    const Headers h = ReadHeaders(handle, object);
    // Success by default; each refusal below replaces it.
    OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
    if (command == OBEX_CMD_CONNECT) {
        // A CONNECT for any other target is answered NOT_FOUND and leaves the session unchanged.
        if (h.target != kTarget) return SetResponse(object, OBEX_RSP_NOT_FOUND);
        // Each accepted CONNECT gets the next id (1, 2, ...), so requests that still carry an
        // older id are refused below.
        c.id = c.id + 1;
        obex_headerdata_t hv{};
        hv.bs = reinterpret_cast<const std::uint8_t*>(kTarget.data());
        OBEX_ObjectAddHeader(handle, object, obex_header::kWho, hv, static_cast<std::uint32_t>(kTarget.size()), 0);
        hv.bq4 = c.id;
        OBEX_ObjectAddHeader(handle, object, obex_header::kConnection, hv, 4, 0);
        c.report.connected = true;
        c.endpoint.Connected();
        return;
    }
    if (command == OBEX_CMD_DISCONNECT) {
        // Answered with the default success; the connection ends only at REQDONE, after that
        // answer was sent.
        c.report.disconnected = true;
        return;
    }
    if (command != OBEX_CMD_PUT && command != OBEX_CMD_GET) return SetResponse(object, OBEX_RSP_NOT_IMPLEMENTED);
    // Every request of the session names the connection it belongs to and carries a SyncML type.
    if (!c.report.connected || !h.hasId || h.id != c.id) return SetResponse(object, OBEX_RSP_SERVICE_UNAVAILABLE);
    if (!SyncMLType(h.type)) return SetResponse(object, OBEX_RSP_UNSUPPORTED_MEDIA_TYPE);
    if (command == OBEX_CMD_PUT) {
        // A body that grew past `maxBody` is refused and is not counted as a PUT.
        if (c.tooLarge) return SetResponse(object, OBEX_RSP_REQ_ENTITY_TOO_LARGE);
        c.report.puts++;
        Apply(c, object, c.endpoint.Deliver(h.type, c.body));
        return;
    }
    c.report.gets++;
    std::string answer;
    // Fetch runs before Apply: on Ok its message becomes one Body header, while on a failure
    // nothing is added and Apply decides how the link shows it.
    const ObexEndpoint::Answer verdict = c.endpoint.Fetch(h.type, answer);
    if (verdict == ObexEndpoint::Answer::Ok) {
        obex_headerdata_t hv{};
        hv.bs = reinterpret_cast<const std::uint8_t*>(answer.data());
        OBEX_ObjectAddHeader(handle, object, obex_header::kBody, hv, static_cast<std::uint32_t>(answer.size()), 0);
    }
    Apply(c, object, verdict);
}

void OnEvent(obex_t* handle, obex_object_t* object, int /*mode*/, int event, int command, int /*response*/) {
    auto* c = static_cast<Connection*>(OBEX_GetUserData(handle));
    // Events after the connection finished, or after the user data was cleared, are ignored.
    if (c == nullptr || c->finished) return;
    switch (event) {
        case OBEX_EV_REQHINT:
            c->body.clear();
            c->tooLarge = false;
            // A PUT's body is read as a stream, so it comes in pieces through STREAMAVAIL and is
            // gathered in `body`.
            if (command == OBEX_CMD_PUT) OBEX_ObjectReadStream(handle, object, nullptr);
            OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
            break;
        case OBEX_EV_STREAMAVAIL: {
            const std::uint8_t* data = nullptr;
            const int n = OBEX_ObjectReadStream(handle, object, &data);
            if (n <= 0 || data == nullptr) break;
            // With a maxBody of 1000 and 900 bytes held, a 200-byte piece sets `tooLarge`; the
            // flag stays set until the next request, so the PUT is refused.
            if (c->body.size() + static_cast<std::size_t>(n) > c->limits.maxBody) c->tooLarge = true;
            else c->body.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
            break;
        }
        case OBEX_EV_REQ: OnRequest(*c, handle, object, command); break;
        case OBEX_EV_REQDONE:
            // Finishing only when the DISCONNECT is done lets its answer reach the client first.
            if (command == OBEX_CMD_DISCONNECT) {
                c->finished = true;
                c->report.end = "disconnected";
            }
            break;
        case OBEX_EV_LINKERR:
            c->finished = true;
            c->report.end = "link lost";
            break;
        case OBEX_EV_PARSEERR:
            c->finished = true;
            c->report.end = "not valid OBEX";
            break;
        default: break;
    }
}

}  // namespace

ObexConnectionReport ServeObexConnection(int fd, ObexEndpoint& endpoint, const std::atomic<bool>& stop,
                                         ObexServerLimits limits) {
    IgnoreBrokenPipes();
    // The connection lives on this stack frame; its address is openobex's user data until it is
    // cleared below.
    Connection c{fd, endpoint, stop, limits, {}, 0, {}, false, false};
    obex_t* handle = OBEX_Init(OBEX_TRANS_FD, &OnEvent, OBEX_FL_CLOEXEC);
    // The same socket serves for both reading and writing.
    if (handle == nullptr || FdOBEX_TransportSetup(handle, fd, fd, 0) < 0) {
        if (handle != nullptr) OBEX_Cleanup(handle);
        c.report.end = "openobex cannot use the link";
        return c.report;
    }
    OBEX_SetUserData(handle, &c);
    auto lastInput = std::chrono::steady_clock::now();
    while (!c.finished && !stop) {
        // Short 200 ms slices let the loop see the stop flag and the idle limit.
        const int r = PollObex(handle, fd, std::chrono::milliseconds(200));
        if (r < 0) {
            if (c.report.end.empty()) c.report.end = "link lost";
            break;
        }
        // A client that hung up leaves a stream at its end, which openobex
        // reads as "no data yet" at once, again and again.
        if (r == 0 && PeerClosed(fd)) {
            if (c.report.end.empty()) c.report.end = "the PC closed the link";
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // The idle clock restarts only on progress; polls that find nothing let it run out.
        if (r > 0) lastInput = now;
        else if (now - lastInput >= limits.idle) {
            c.report.end = "idle";
            break;
        }
    }
    // "stopped" is given only when no other reason was recorded first.
    if (stop && c.report.end.empty()) c.report.end = "stopped";
    // Cleared first, so that callbacks fired during cancel and cleanup find no connection and
    // change nothing.
    OBEX_SetUserData(handle, nullptr);
    OBEX_CancelRequest(handle, 0);  // a request the connection ended in is dropped with its object
    OBEX_Cleanup(handle);
    return c.report;
}

TcpListener::~TcpListener() {
    Close();
}

// Binds to the first resolved address that accepts both bind and listen; the port is then read
// back from the socket, so asking for port 0 gives the port the system chose.
bool TcpListener::Listen(const std::string& host, int port, std::string& error) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return false;
    }
    std::string why = "no address";
    for (const addrinfo* ai = list; ai != nullptr && fd_ < 0; ai = ai->ai_next) {
        const int s = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        const int one = 1;
        // SO_REUSEADDR lets the port be bound again right after an earlier listener closed.
        if (s >= 0) setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (s >= 0 && bind(s, ai->ai_addr, ai->ai_addrlen) == 0 && listen(s, 4) == 0) {
            fd_ = s;
        } else {
            why = std::strerror(errno);
            if (s >= 0) close(s);
        }
    }
    freeaddrinfo(list);
    if (fd_ < 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (" + why + ")";
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &len);
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return true;
}

int TcpListener::Accept(const std::atomic<bool>& stop) {
    // Polls in 100 ms slices so that a stop request ends the wait; a failed accept is simply
    // retried, and -1 comes back only on stop or once the listener is closed.
    while (!stop && fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const int s = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (s >= 0) return s;
    }
    return -1;
}

void TcpListener::Close() {
    // Also resets the port, so Port-style reads after Close give 0.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    port_ = 0;
}

}  // namespace syncml::host
