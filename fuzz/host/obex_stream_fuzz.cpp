// Fuzz target: a whole stream of a phone's OBEX answers read by the PC's
// client (framer and openobex): a CONNECT, a PUT and a GET in a row on a
// socket pair whose other end holds the input and then ends. Whatever the
// bytes, each request ends (taken, refused or failed with an error) and
// nothing is read outside a packet.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/obex/obex_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::host;
    if (size > 60000) return 0;  // all of it fits in the socket pair's buffer at once
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
    const int buffer = 1 << 18;
    // Both ways: the input in one write, and the client's requests, never read, without blocking.
    for (int fd : sv) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    if (size > 0 && write(sv[1], data, size) != static_cast<ssize_t>(size)) {
        close(sv[0]);
        close(sv[1]);
        return 0;
    }
    shutdown(sv[1], SHUT_WR);  // after the input the phone says nothing more
    ObexLimits limits;
    limits.timeout = std::chrono::seconds(5);
    limits.deadline = std::chrono::seconds(60);
    limits.maxBody = 1 << 16;
    {
        ObexClient client(limits);
        std::string error, body;
        if (client.ConnectOnFd(sv[0], error)) {
            if (client.Put("application/vnd.syncml+wbxml", "message", error) &&
                client.Get("application/vnd.syncml+wbxml", 1 << 16, body, error) && body.size() > (1u << 16))
                std::abort();
        } else if (error.empty()) {
            std::abort();
        }
    }  // the client closes sv[0]
    close(sv[1]);
    return 0;
}
