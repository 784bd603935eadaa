// A network namespace of a test's own (root only): its loopback is brought
// up and given extra IPv6 addresses, so that a test can attack a server from
// many addresses of one /64. The body runs on a thread of its own, which
// alone is moved into the namespace; every thread it starts is there too.
#pragma once

#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace syncml::test {

namespace detail {

// The kernel's in6_ifreq, declared here (its header clashes with netinet/in.h).
struct In6Ifreq {
    in6_addr addr;
    uint32_t prefixlen;
    int ifindex;
};

inline bool SetUp(const std::vector<std::string>& v6, std::string& why) {
    if (::unshare(CLONE_NEWNET) != 0) {
        why = std::string("cannot make a network namespace: ") + std::strerror(errno);
        return false;
    }
    const int s4 = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int s6 = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq up{};
    std::strncpy(up.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = s4 >= 0 && s6 >= 0 && ::ioctl(s4, SIOCGIFFLAGS, &up) == 0;
    up.ifr_flags = static_cast<short>(up.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(s4, SIOCSIFFLAGS, &up) == 0;
    const int index = static_cast<int>(if_nametoindex("lo"));
    for (const std::string& address : v6) {
        In6Ifreq r{};
        r.prefixlen = 64;
        r.ifindex = index;
        ok = ok && inet_pton(AF_INET6, address.c_str(), &r.addr) == 1 && ::ioctl(s6, SIOCSIFADDR, &r) == 0;
    }
    if (!ok) why = std::string("cannot set up the namespace's loopback: ") + std::strerror(errno);
    if (s4 >= 0) ::close(s4);
    if (s6 >= 0) ::close(s6);
    return ok;
}

}  // namespace detail

// Runs `body` in a new network namespace; false with `why` when none can be made.
inline bool InNetNamespace(const std::vector<std::string>& v6, const std::function<void()>& body, std::string& why) {
    bool ran = false;
    std::thread t([&] {
        if (!detail::SetUp(v6, why)) return;
        ran = true;
        body();
    });
    t.join();
    return ran;
}

// "prefix" + 1..n in hexadecimal: n addresses of one /64 ("fd28::" gives fd28::1 ...).
inline std::vector<std::string> Addresses(const std::string& prefix, int n) {
    std::vector<std::string> out;
    char hex[8];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(hex, sizeof hex, "%x", i);
        out.push_back(prefix + hex);
    }
    return out;
}

}  // namespace syncml::test
