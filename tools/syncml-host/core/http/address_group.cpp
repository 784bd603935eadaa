// Address groups of client addresses.
#include "core/http/address_group.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

namespace syncml::host {
namespace {

std::string V4(const in_addr& a) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// An IPv4-mapped address (::ffff:a.b.c.d) gives its last four bytes as plain IPv4, so a client
// counts the same over either socket family. Any other address keeps only its first 8 bytes (the
// /64 prefix) with the rest zeroed; for example, 2001:db8:1:2:a:b:c:d gives "2001:db8:1:2::/64".
std::string V6Group(const in6_addr& a) {
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        in_addr v4{};
        std::memcpy(&v4, a.s6_addr + 12, 4);
        return V4(v4);
    }
    in6_addr prefix{};
    std::memcpy(prefix.s6_addr, a.s6_addr, 8);
    char text[INET6_ADDRSTRLEN] = "";
    inet_ntop(AF_INET6, &prefix, text, sizeof text);
    return std::string(text) + "/64";
}

}  // namespace

std::string AddressGroup(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return V4(v4);
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return V6Group(v6);
    // Text that parses as neither family comes back unchanged, so each such string is a group of
    // its own.
    return address;
}

std::string AddressGroup(const sockaddr* address) {
    if (address == nullptr) return "";
    if (address->sa_family == AF_INET) return V4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address->sa_family == AF_INET6) return V6Group(reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return "";
}

}  // namespace syncml::host
