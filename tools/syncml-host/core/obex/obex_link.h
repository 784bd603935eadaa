// Opening a phone's OBEX link for an address: the byte stream (TCP with a
// connect timeout, a modem port after the AT switch, Bluetooth RFCOMM after
// an SDP look-up when no channel was given, a USB OBEX interface) and the
// openobex handle in client mode on it.
#pragma once

#include <openobex/obex.h>

#include <chrono>
#include <string>

#include "core/obex/obex_address.h"
#include "core/obex/obex_framer.h"

namespace syncml::host {

// The largest packet the PC announces and takes from the phone.
inline constexpr std::size_t kObexPacket = 4096;

// On a byte stream the tool opened (TCP, a modem port, Bluetooth RFCOMM)
// openobex writes to the phone directly but reads only what the framer
// passed: whole, checked packets, through a socket pair (`feed` is the
// tool's end). A transport openobex drives itself (USB) has no framer; its
// handle is told the largest size OBEX has, so that no length read from a
// packet can exceed its buffer.
struct ObexLink {
    obex_t* handle = nullptr;
    int fd = -1;    // the byte stream when the tool opened it, else -1; closed by CloseObexLink
    int feed = -1;  // the tool's end of the socket pair openobex reads from, else -1
    int inner = -1; // openobex's end of it
    ObexFramer framer{kObexPacket};
};

// false with `error` (what failed and what the user can do about it).
bool OpenObexLink(const ObexAddress& address, std::chrono::milliseconds timeout, obex_event_t callback,
                  void* user, ObexLink& link, std::string& error);
// An openobex client handle on a byte stream the caller opened; the link owns fd afterwards.
bool OpenObexOnFd(int fd, obex_event_t callback, void* user, ObexLink& link, std::string& error);
// Lets openobex make progress for up to `wait`: -1 when the link failed, 0
// when nothing happened, > 0 on progress. openobex reads a packet it expects
// with a blocking read whatever timeout it is given, so the byte stream
// (`fd`, or the handle's own) is polled first and openobex only called when
// there is something to read or to send.
int PollObex(obex_t* handle, int fd, std::chrono::milliseconds wait);

// The same for the client's link: with a framer, the phone's bytes are read
// here and each whole packet is handed to openobex once it passed the checks.
// -1 when the link failed, -2 when the phone sent what is not valid OBEX
// (`why` says what), 0 when nothing happened, 1 when a packet went either way.
int PollObexLink(ObexLink& link, std::chrono::milliseconds wait, std::string& why);

// Whether the peer closed the link's byte stream (openobex reads an end of
// input on a stream as "no data yet", not as a lost link).
bool PeerClosed(int fd);

// Ends the transport and releases the handle; safe to call twice.
void CloseObexLink(ObexLink& link);

// A link cut by the phone must show as a failed write, not end the process:
// SIGPIPE is ignored from the first link on (the tool writes to no pipes that
// would need it).
void IgnoreBrokenPipes();

// Connects a TCP socket within `timeout`. -1 with `error`.
int ConnectTcp(const std::string& host, int port, std::chrono::milliseconds timeout, std::string& error);

}  // namespace syncml::host
