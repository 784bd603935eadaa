// The header checks of a request to `serve`.
#include "core/http/request_screen.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/http/http_listener.h"

namespace syncml::host {
namespace {

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach std::tolower as
// negative values; host names and content types are compared in this form.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Two textual addresses of the same family and bytes.
bool SameAddress(const std::string& a, const std::string& b) {
    // Sized for an IPv6 address; an IPv4 address fills and compares only the first 4 bytes.
    unsigned char x[16], y[16];
    for (int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, a.c_str(), x) == 1 && inet_pton(family, b.c_str(), y) == 1)
            return std::memcmp(x, y, family == AF_INET ? 4 : 16) == 0;
    }
    // A host name, or any text that is not an address, never matches here.
    return false;
}

// The name of a Host header without its port; false when the header is malformed.
bool HostName(const std::string& host, std::string& name) {
    std::string port;
    // A bracketed IPv6 literal: "[::1]:8080" gives name "::1" and port "8080"; "[::1]x" and
    // "[::1]:" are malformed.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string::npos) return false;
        name = host.substr(1, close - 1);
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':') return false;
            port = host.substr(close + 2);
            if (port.empty()) return false;
        }
    } else {
        // Everything before the first colon is the name, so an unbracketed "::1" gives an empty
        // name and fails below, and "a:b:c" leaves port "b:c", which fails the digit test.
        const std::size_t colon = host.find(':');
        name = host.substr(0, colon);
        if (colon != std::string::npos) {
            port = host.substr(colon + 1);
            if (port.empty()) return false;
        }
    }
    // Only the digit count is checked, at most five; the port's value is not compared with the
    // port the server listens on.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    // "example.org." and "example.org" name the same host; "[]" or "." leave an empty name and
    // fail.
    if (!name.empty() && name.back() == '.') name.pop_back();  // the root's dot
    return !name.empty();
}

}  // namespace

bool HostAllowed(const std::string& host, const std::string& local, const std::vector<std::string>& names) {
    if (host.empty()) return true;
    std::string name;
    if (!HostName(host, name)) return false;
    if (SameAddress(name, local)) return true;
    const std::string lower = Lower(name);
    // IsLoopbackAddress decides whether the connection arrived on a loopback address; on any other
    // address "localhost" must be among `names` to pass.
    if (lower == "localhost" && IsLoopbackAddress(local)) return true;
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return Lower(n) == lower; });
}

bool FormContentType(const std::string& contentType) {
    // The parameters after ';' are cut and all whitespace removed, so " Text/Plain ;
    // charset=utf-8" becomes "text/plain" and is refused. An empty content type matches none of
    // the three and passes.
    std::string type = Lower(contentType.substr(0, contentType.find(';')));
    type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }), type.end());
    return type == "application/x-www-form-urlencoded" || type == "multipart/form-data" || type == "text/plain";
}

Screened ScreenRequest(const std::string& host, const std::string& origin, const std::string& contentType,
                       const std::string& local, const std::vector<std::string>& names) {
    // The checks run in this order, so a request failing several gets the first one's status: an
    // Origin header gives 403 whatever its Host.
    if (!origin.empty()) return {403, "requests made by web pages are not served\n"};
    if (FormContentType(contentType)) return {415, "not a SyncML content type\n"};
    if (!HostAllowed(host, local, names))
        return {421, "the Host header names no address or name of this server (see serve --host-name)\n"};
    return {};
}

}  // namespace syncml::host
