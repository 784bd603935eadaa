// The transports of the OBEX link.
#include <bluetooth/bluetooth.h>  // before obex.h: declares bdaddr_t for the Bluetooth calls
#include <bluetooth/rfcomm.h>

#include "core/obex/obex_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "core/obex/bt_sdp.h"
#include "core/obex/tty_modem.h"

namespace syncml::host {
namespace {

// Sets `error` and gives false, so that a caller can fail with one `return Fail(...)`.
bool Fail(std::string& error, std::string what) {
    error = std::move(what);
    return false;
}

// A socket connected within the time left, or -1.
int ConnectOne(const addrinfo* ai, int timeoutMs, std::string& why) {
    // The socket is non-blocking so that connect returns at once and poll can bound the wait to
    // `timeoutMs`.
    const int s = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (s < 0) {
        why = std::strerror(errno);
        return -1;
    }
    // EINPROGRESS means the connect goes on in the background; the socket becomes writable when it
    // ends, either way.
    if (connect(s, ai->ai_addr, ai->ai_addrlen) != 0 && errno != EINPROGRESS) {
        why = std::strerror(errno);
        close(s);
        return -1;
    }
    pollfd p{s, POLLOUT, 0};
    int soError = 0;
    socklen_t len = sizeof soError;
    const int ready = poll(&p, 1, timeoutMs);
    // Writable only says the connect ended; SO_ERROR tells whether it worked. A failed poll
    // reports errno, a refused connect reports its SO_ERROR.
    if (ready <= 0 || getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
        why = ready == 0 ? "timed out" : std::strerror(soError != 0 ? soError : errno);
        close(s);
        return -1;
    }
    // Back to blocking mode for the caller, which polls before each read itself.
    fcntl(s, F_SETFL, fcntl(s, F_GETFL) & ~O_NONBLOCK);
    return s;
}

int OpenRfcomm(const ObexAddress& a, std::string& error) {
    IgnoreBrokenPipes();
    int channel = a.channel;
    // A channel of 0 means none was given, so the phone's SyncML channel is looked up first.
    if (channel == 0 && !FindSyncMLChannel(a.bluetooth, channel, error)) return -1;
    const int s = socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
    sockaddr_rc target{};
    target.rc_family = AF_BLUETOOTH;
    for (int i = 0; i < 6; ++i) target.rc_bdaddr.b[i] = a.bluetooth[5 - i];  // BlueZ keeps the bytes in reverse
    target.rc_channel = static_cast<std::uint8_t>(channel);
    // A failed socket() ends here too; errno then comes from socket() rather than from connect.
    if (s < 0 || connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        const std::string why = std::strerror(errno);
        if (s >= 0) close(s);
        Fail(error, "cannot connect to " + FormatObexAddress(a) + " on channel " + std::to_string(channel) + " (" +
                        why + "): is there a Bluetooth adapter, and is the phone paired and in reach?");
        return -1;
    }
    return s;
}

bool OpenUsb(const ObexAddress& a, obex_event_t callback, void* user, ObexLink& link, std::string& error) {
    link.handle = OBEX_Init(OBEX_TRANS_USB, callback, OBEX_FL_CLOEXEC);
    if (link.handle == nullptr) return Fail(error, "openobex has no USB transport in this build");
    OBEX_SetUserData(link.handle, user);
    // openobex reads this link itself: its buffer takes the largest packet any length field can name.
    OBEX_SetTransportMTU(link.handle, OBEX_MAXIMUM_MTU, OBEX_MAXIMUM_MTU);
    const int count = OBEX_EnumerateInterfaces(link.handle);
    // The interface index counts from 0, so index 1 needs at least 2 interfaces; an enumeration
    // error (a negative count) fails here as well and shows as 0 found.
    if (count <= a.usbInterface) {
        CloseObexLink(link);
        return Fail(error, "no USB OBEX interface " + std::to_string(a.usbInterface) + " (" +
                               std::to_string(count < 0 ? 0 : count) +
                               " found): is the phone plugged in, in PC or PC Suite mode, and may this user open "
                               "USB devices?");
    }
    obex_interface_t* intf = OBEX_GetInterfaceByIndex(link.handle, a.usbInterface);
    if (intf == nullptr || OBEX_InterfaceConnect(link.handle, intf) < 0) {
        const std::string why = std::strerror(errno);
        CloseObexLink(link);
        return Fail(error, "cannot open USB OBEX interface " + std::to_string(a.usbInterface) + " (" + why + ")");
    }
    return true;
}

}  // namespace

// Tries each resolved address in turn, each with the whole timeout, and keeps the first socket
// that connects; the total wait can thus be a multiple of `timeout`.
int ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return -1;
    }
    std::string why = "no address";
    int s = -1;
    // The loop stops at the first socket; `why` keeps the reason of the last address that failed.
    for (const addrinfo* ai = list; ai != nullptr && s < 0; ai = ai->ai_next)
        s = ConnectOne(ai, static_cast<int>(timeout.count()), why);
    freeaddrinfo(list);
    if (s < 0) error = "cannot connect to " + host + ":" + service + " (" + why + ")";
    return s;
}

void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

bool OpenObexOnFd(int fd, obex_event_t callback, void* user, ObexLink& link, std::string& error) {
    IgnoreBrokenPipes();
    // The link owns `fd` from here on, so every failure below closes it through CloseObexLink.
    link.fd = fd;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        CloseObexLink(link);
        return Fail(error, std::string("cannot make the link's socket pair: ") + std::strerror(errno));
    }
    link.inner = pair[0];
    link.feed = pair[1];
    // A fresh framer drops any bad state and bytes left from an earlier link; the first packet the
    // phone sends is the answer to the client's CONNECT.
    link.framer = ObexFramer(kObexPacket);
    link.framer.ExpectConnectAnswer(true);
    constexpr auto kPacket = static_cast<std::uint16_t>(kObexPacket);
    link.handle = OBEX_Init(OBEX_TRANS_FD, callback, OBEX_FL_CLOEXEC);
    // openobex reads from its end of the socket pair but writes straight to the phone's stream;
    // its packet size matches the framer's limit, so a packet the framer passed always fits.
    if (link.handle == nullptr || FdOBEX_TransportSetup(link.handle, link.inner, fd, kPacket) < 0 ||
        OBEX_SetTransportMTU(link.handle, kPacket, kPacket) < 0) {
        CloseObexLink(link);
        return Fail(error, "openobex cannot use the link");
    }
    OBEX_SetUserData(link.handle, user);
    return true;
}

bool OpenObexLink(const ObexAddress& a, std::chrono::milliseconds timeout, obex_event_t callback, void* user,
                  ObexLink& link, std::string& error) {
    // Starts from an empty link, so on every failure its descriptors are -1 and its handle is
    // null.
    link = {};
    bool open = false;
    switch (a.kind) {
        case LinkKind::Tcp: {
            const int fd = ConnectTcp(a.host, a.port, timeout, error);
            open = fd >= 0 && OpenObexOnFd(fd, callback, user, link, error);
            break;
        }
        case LinkKind::Tty: {
            int fd = -1;
            open = OpenModemPort(a.path, timeout, fd, error) && OpenObexOnFd(fd, callback, user, link, error);
            break;
        }
        case LinkKind::Bluetooth: {
            const int fd = OpenRfcomm(a, error);
            open = fd >= 0 && OpenObexOnFd(fd, callback, user, link, error);
            break;
        }
        case LinkKind::Usb: open = OpenUsb(a, callback, user, link, error); break;
    }
    // The transports that openobex drives itself (USB) bound their reads and writes with this.
    if (open) OBEX_SetTimeout(link.handle, static_cast<std::int64_t>(timeout.count()));
    return open;
}

int PollObex(obex_t* handle, int fd, std::chrono::milliseconds wait) {
    if (fd < 0) fd = OBEX_GetFD(handle);
    // When openobex has data to send, poll is skipped and HandleInput is called at once to write
    // it.
    if (fd >= 0 && OBEX_GetDataDirection(handle) != OBEX_DATA_OUT) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(wait.count()));
        if (ready == 0 || (ready < 0 && errno == EINTR)) return 0;
        if (ready < 0) return -1;
    }
    // Rounds up to whole seconds with at least 1: 200 ms gives 1, 1500 ms gives 2, 0 ms gives 1.
    const int seconds = static_cast<int>((wait.count() + 999) / 1000);
    return OBEX_HandleInput(handle, seconds > 0 ? seconds : 1);
}

int PollObexLink(ObexLink& link, std::chrono::milliseconds wait, std::string& why) {
    // Without a socket pair the transport is openobex's own (USB), so its handle is polled
    // directly.
    if (link.feed < 0) return PollObex(link.handle, link.fd, wait);
    if (OBEX_GetDataDirection(link.handle) == OBEX_DATA_OUT) return OBEX_HandleInput(link.handle, 1);
    std::string packet;
    // A packet may already be whole in the framer, since one read can hold two packets, so the
    // framer is asked before the stream is polled.
    ObexFramer::Next next = link.framer.Take(packet, why);
    if (next == ObexFramer::Next::More) {
        pollfd p{link.fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(wait.count()));
        if (ready == 0 || (ready < 0 && errno == EINTR)) return 0;
        if (ready < 0) return -1;
        // One read takes at most one packet's size; the surplus waits in the framer for the next
        // call.
        char buffer[kObexPacket];
        const ssize_t n = read(link.fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return -1;  // the phone ended the link
        // EINTR or EAGAIN: nothing was read, and the link stays open.
        if (n < 0) return 0;
        link.framer.Add(std::string_view(buffer, static_cast<std::size_t>(n)));
        next = link.framer.Take(packet, why);
    }
    if (next == ObexFramer::Next::Bad) return -2;
    if (next == ObexFramer::Next::More) return 0;
    // The socket pair holds far more than one packet: the write is whole at once.
    if (write(link.feed, packet.data(), packet.size()) != static_cast<ssize_t>(packet.size())) return -1;
    // openobex now reads the packet just written to its end of the pair.
    return OBEX_HandleInput(link.handle, 1) < 0 ? -1 : 1;
}

bool PeerClosed(int fd) {
    if (fd < 0) return false;
    // POLLRDHUP reports that the peer shut down its writing side even before any read.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLNVAL)) return true;
    if (p.revents & POLLIN) {
        // Bytes before the end are read first; a socket at its end has none left. On
        // a terminal openobex's own read then fails.
        char byte = 0;
        return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }
    return (p.revents & (POLLHUP | POLLRDHUP)) != 0;
}

void CloseObexLink(ObexLink& link) {
    // The handle is released while the descriptors it uses are still open; the tool's descriptors
    // are closed after it.
    if (link.handle != nullptr) {
        OBEX_CancelRequest(link.handle, 0);  // a request the link failed in is dropped with its object
        OBEX_TransportDisconnect(link.handle);
        OBEX_Cleanup(link.handle);
    }
    for (int fd : {link.fd, link.feed, link.inner})
        if (fd >= 0) close(fd);
    // Resetting every field to -1 and null turns a second call into a no-op.
    link = {};
}

}  // namespace syncml::host

// openobex 1.7.2 never frees the 16-byte receiver it makes when a body is read
// as a stream (OBEX_ObjectReadStream with no buffer), which is the only way
// this version hands a GET's body to a client: one such block per message.
// Builds with LeakSanitizer are told so; without one this function is unused.
extern "C" const char* __lsan_default_suppressions() {
    // One suppression that covers every leak reported inside the openobex library.
    return "leak:libopenobex.so\n";
}
