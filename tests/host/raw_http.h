// HTTP requests from a chosen source address (IPv4 or IPv6), each over a
// connection of its own, for tests that attack `serve` from many addresses.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace syncml::test {

// A socket address for `address` (IPv4 or IPv6) and `port`.
inline socklen_t SocketAddress(const std::string& address, int port, sockaddr_storage& out) {
    out = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        return sizeof *v4;
    }
    if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        return sizeof *v6;
    }
    return 0;
}

// A connection from `from` to `to`:`port`, or -1.
inline int ConnectFrom(const std::string& from, const std::string& to, int port) {
    sockaddr_storage src{}, dst{};
    const socklen_t srcLen = SocketAddress(from, 0, src), dstLen = SocketAddress(to, port, dst);
    if (srcLen == 0 || dstLen == 0) return -1;
    const int fd = ::socket(dst.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&src), srcLen) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&dst), dstLen) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// "[v6]" or "v4" and the port: a Host header's value.
inline std::string HostHeader(const std::string& address, int port) {
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

struct RawAnswer {
    int status = -1;  // -1: no answer (refused or closed)
    std::string text;  // headers and body
    std::string Body() const {
        const std::size_t end = text.find("\r\n\r\n");
        return end == std::string::npos ? "" : text.substr(end + 4);
    }
};

// Posts `body` with `headers` (each ending in CRLF; Host and Content-Length are added
// unless given) and reads the answer until the server closes the connection.
inline RawAnswer RawPost(const std::string& from, const std::string& to, int port, const std::string& body,
                         std::string headers = "Content-Type: application/vnd.syncml+xml\r\n",
                         const std::string& path = "/sync") {
    RawAnswer a;
    const int fd = ConnectFrom(from, to, port);
    if (fd < 0) return a;
    if (headers.find("Host:") == std::string::npos) headers += "Host: " + HostHeader(to, port) + "\r\n";
    const std::string request = "POST " + path + " HTTP/1.1\r\n" + headers + "Content-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) a.text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (a.text.rfind("HTTP/1.", 0) == 0 && a.text.size() > 12) a.status = std::atoi(a.text.c_str() + 9);
    return a;
}

}  // namespace syncml::test
