// Opening a phone's OBEX link for an address: the byte stream (TCP with a
// connect timeout, a modem port after the AT switch, Bluetooth RFCOMM after
// an SDP look-up when no channel was given, a USB OBEX interface) and the
// openobex handle in client mode on it.
#pragma once

#include <openobex/obex.h>

#include <chrono>
#include <string>

#include "core/obex/obex_address.h"

namespace syncml::host {

struct ObexLink {
    obex_t* handle = nullptr;
    int fd = -1;  // the byte stream when the tool opened it (TCP, tty), else -1; closed by CloseObexLink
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
