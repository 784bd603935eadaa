// The addresses of a phone's OBEX link as the user writes them:
//   bt:AA:BB:CC:DD:EE:FF[:channel]   Bluetooth RFCOMM (channel 1..30; left out:
//                                    looked up in the phone's service records)
//   usb:N                            the N-th USB OBEX interface (from 0)
//   tty:/dev/ttyACM0                 a modem port, switched to OBEX by AT command
//   tcp:HOST:PORT                    TCP ([v6 address] in brackets), for bridges and tests
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace syncml::host {

enum class LinkKind { Bluetooth, Usb, Tty, Tcp };

struct ObexAddress {
    LinkKind kind = LinkKind::Tcp;
    std::array<std::uint8_t, 6> bluetooth{};  // in the written order (AA first)
    int channel = 0;                          // RFCOMM channel; 0: look it up
    int usbInterface = 0;
    std::string path;                         // tty device
    std::string host;                         // tcp host name or address (no brackets)
    int port = 0;
};

// Reads an address; false with `error` saying what is wrong and what is
// expected. anyPort: tcp port 0 (any free port, for a listener) is taken.
bool ParseObexAddress(std::string_view text, ObexAddress& address, std::string& error, bool anyPort = false);

// The address written back in the form above.
std::string FormatObexAddress(const ObexAddress& address);

}  // namespace syncml::host
