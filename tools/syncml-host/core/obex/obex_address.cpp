// Parsing and writing the OBEX link addresses.
#include "core/obex/obex_address.h"

#include <cstdio>

namespace syncml::host {
namespace {

constexpr std::string_view kForms = "bt:AA:BB:CC:DD:EE:FF[:channel], usb:N, tty:/dev/ttyACM0 or tcp:HOST:PORT";

// The value of one hex digit in either case; -1 for anything else, which the caller treats as a
// malformed address.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal number of 1 to 5 digits within [low, high].
bool Number(std::string_view s, int low, int high, int& out) {
    // With at most five digits n stays below 100000, so it cannot overflow an int before the range
    // check. Empty text fails, so "usb:" alone is refused.
    if (s.empty() || s.size() > 5) return false;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high) return false;
    out = n;
    return true;
}

// Callers cut the text to 64 or 16 characters before quoting it, so a long bad input cannot make a
// long error.
std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('\'');
    out.append(s);
    out.push_back('\'');
    return out;
}

// Sets `error` and returns false so a parser can fail in one statement; at the usb branch its
// false becomes `ok`.
bool Fail(std::string& error, std::string what) {
    error = std::move(what);
    return false;
}

// Byte i is read from rest[3i] and rest[3i+1], and the first five bytes need a ':' at rest[3i+2].
// For "AA:BB:CC:DD:EE:FF:7" the tail is ":7", giving channel 7; with no tail the channel stays 0
// and is looked up later.
bool ParseBluetooth(std::string_view rest, ObexAddress& a, std::string& error) {
    // Six pairs of hex digits separated by ':' (17 characters), then ":channel" or nothing.
    if (rest.size() < 17) return Fail(error, "a Bluetooth address has six pairs of hex digits: bt:AA:BB:CC:DD:EE:FF");
    for (std::size_t i = 0; i < 6; ++i) {
        const int hi = HexDigit(rest[i * 3]), lo = HexDigit(rest[i * 3 + 1]);
        if (hi < 0 || lo < 0 || (i < 5 && rest[i * 3 + 2] != ':'))
            return Fail(error, "a Bluetooth address has six pairs of hex digits: bt:AA:BB:CC:DD:EE:FF");
        a.bluetooth[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    std::string_view tail = rest.substr(17);
    if (tail.empty()) return true;
    // Anything after the 17 characters other than ':' and a number 1..30 fails, so "...:FFX" or
    // "...:FF:31" are refused.
    if (tail.front() != ':' || !Number(tail.substr(1), 1, 30, a.channel))
        return Fail(error, "the Bluetooth channel after the address is a number from 1 to 30");
    return true;
}

bool ParseTcp(std::string_view rest, ObexAddress& a, std::string& error, bool anyPort) {
    std::string_view host, port;
    // Bracketed form: for "[::1]:8080" close is 4, host "::1" and port "8080"; "[::1]" with
    // nothing after the bracket is refused.
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return Fail(error, "an IPv6 address is written in brackets: tcp:[::1]:PORT");
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
    } else {
        // Without brackets the last colon splits host from port, so a colon left in the host means
        // an IPv6 address written without brackets, which is refused.
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) return Fail(error, "a TCP address needs a port: tcp:HOST:PORT");
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos)
            return Fail(error, "an IPv6 address is written in brackets: tcp:[::1]:PORT");
    }
    // 253 characters is the longest DNS name; ':' is allowed in the host only because bracketed
    // IPv6 hosts reach this check.
    if (host.empty() || host.size() > 253) return Fail(error, "the TCP host is missing or too long");
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == ':' || c == '_';
        if (!ok) return Fail(error, "the TCP host may hold letters, digits, '.', '-', '_' and ':' only");
    }
    // Port 0 passes only with anyPort, which listeners ask for.
    if (!Number(port, anyPort ? 0 : 1, 65535, a.port))
        return Fail(error, anyPort ? "the TCP port is a number from 0 to 65535" : "the TCP port is a number from 1 to 65535");
    a.host.assign(host);
    return true;
}

bool ParseTty(std::string_view rest, ObexAddress& a, std::string& error) {
    // Only the form of the path is checked here: absolute, at most 255 characters, no control
    // character or DEL; whether the device exists is not.
    if (rest.empty() || rest.front() != '/') return Fail(error, "a modem port is an absolute device path: tty:/dev/ttyACM0");
    if (rest.size() > 255) return Fail(error, "the device path is too long");
    for (char c : rest) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return Fail(error, "the device path holds a control character");
    }
    a.path.assign(rest);
    return true;
}

}  // namespace

bool ParseObexAddress(std::string_view text, ObexAddress& address, std::string& error, bool anyPort) {
    // Parsing fills a local copy and `address` is written only on success, so a failed parse
    // leaves the caller's address as it was (only `error` changes).
    ObexAddress a;
    // The scheme ends at the first colon, so in "bt:AA:BB:..." every later colon stays in `rest`
    // for the scheme's own parser.
    const std::size_t colon = text.find(':');
    const std::string_view scheme = colon == std::string_view::npos ? text : text.substr(0, colon);
    const std::string_view rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    bool ok = false;
    if (colon == std::string_view::npos) {
        error = Quoted(text.substr(0, 64)) + " is not a phone address (expected " + std::string(kForms) + ")";
        return false;
    } else if (scheme == "bt") {
        a.kind = LinkKind::Bluetooth;
        ok = ParseBluetooth(rest, a, error);
    } else if (scheme == "usb") {
        a.kind = LinkKind::Usb;
        ok = Number(rest, 0, 255, a.usbInterface) || Fail(error, "a USB interface is a number from 0 to 255: usb:0");
    } else if (scheme == "tty") {
        a.kind = LinkKind::Tty;
        ok = ParseTty(rest, a, error);
    } else if (scheme == "tcp") {
        a.kind = LinkKind::Tcp;
        ok = ParseTcp(rest, a, error, anyPort);
    } else {
        error = "unknown kind of link " + Quoted(scheme.substr(0, 16)) + " (expected " + std::string(kForms) + ")";
        return false;
    }
    if (!ok) return false;
    address = a;
    return true;
}

std::string FormatObexAddress(const ObexAddress& a) {
    switch (a.kind) {
        case LinkKind::Bluetooth: {
            char text[32];
            // Bytes are written in stored order in upper case; a channel of 0 is left out, so a
            // bt: address that was parsed without one prints the same way back.
            std::snprintf(text, sizeof text, "bt:%02X:%02X:%02X:%02X:%02X:%02X", a.bluetooth[0], a.bluetooth[1],
                          a.bluetooth[2], a.bluetooth[3], a.bluetooth[4], a.bluetooth[5]);
            std::string out(text);
            if (a.channel > 0) out.append(":").append(std::to_string(a.channel));
            return out;
        }
        case LinkKind::Usb: return "usb:" + std::to_string(a.usbInterface);
        case LinkKind::Tty: return "tty:" + a.path;
        case LinkKind::Tcp: {
            // Built by appending: g++ 12 warns falsely on "[" + string.
            std::string text("tcp:");
            // A host holding ':' is an IPv6 address, so the brackets stripped by ParseTcp are put
            // back and the output parses again to the same host.
            if (a.host.find(':') != std::string::npos) text.append("[").append(a.host).append("]");
            else text.append(a.host);
            return text.append(":").append(std::to_string(a.port));
        }
    }
    // Reached only for a kind value outside the enum.
    return {};
}

}  // namespace syncml::host
