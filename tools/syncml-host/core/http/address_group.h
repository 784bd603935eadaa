// The group a client address belongs to for the limits of `serve`: an IPv4
// address stands for itself, an IPv6 address for its /64 (one host can take
// any number of addresses of its network's /64, but not of another's), and an
// IPv4 address written as IPv6 (::ffff:a.b.c.d) for the IPv4 address.
#pragma once

#include <string>

struct sockaddr;

namespace syncml::host {

// The group of a textual address ("192.0.2.1", "2001:db8::1"); text that is
// no address is its own group.
std::string AddressGroup(const std::string& address);
// The same for a socket address; "" for another family.
std::string AddressGroup(const sockaddr* address);

}  // namespace syncml::host
