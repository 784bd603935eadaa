// The AT switch of a modem port to OBEX, both sides.
#include "core/obex/tty_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace syncml::host {
namespace {

using Clock = std::chrono::steady_clock;

// An empty prefix always matches; a prefix longer than s compares all of s and fails.
bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Reads what is there within the time left; false on end of input, an error or the deadline.
bool ReadSome(int fd, Clock::time_point deadline, std::string& into, std::string& error) {
    // The wait is the time left until the shared deadline, e.g. 1500 ms left lets poll wait up to
    // 1500 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        error = "timed out";
        return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    // An interrupted poll returns true with nothing read, so the caller loops and recomputes the
    // time left.
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) {
        error = ready == 0 ? "timed out" : std::strerror(errno);
        return false;
    }
    // At most 256 bytes per call; callers loop until they have what they need.
    char buf[256];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
        // EINTR and EAGAIN count as "nothing yet" rather than a failure.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
        error = n == 0 ? "the port was closed" : std::strerror(errno);
        return false;
    }
    into.append(buf, static_cast<std::size_t>(n));
    return true;
}

// Loops on partial writes until every byte is written; a write interrupted before writing anything
// is retried.
bool WriteAll(int fd, std::string_view bytes, std::string& error) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// The whole buffer is rescanned on each call. Example: "AT+CPROT=0\r\r\nCONNECT 115200\r\n" skips
// the echoed command and the blank lines between CR and LF, then returns Connect at "CONNECT
// 115200".
AtReply ScanAtReply(std::string_view received, std::string& line) {
    std::size_t pos = 0;
    while (pos < received.size()) {
        const std::size_t end = received.find_first_of("\r\n", pos);
        // A trailing line without its CR or LF is left for a later call, once more bytes arrived.
        if (end == std::string_view::npos) break;  // a line still arriving
        const std::string_view text = received.substr(pos, end - pos);
        pos = end + 1;
        if (StartsWith(text, "CONNECT")) return AtReply::Connect;
        if (text == "ERROR" || text == "NO CARRIER" || StartsWith(text, "+CME ERROR")) {
            line.assign(text);
            return AtReply::Refused;
        }
    }
    // The size limit is checked only after no complete line gave a verdict, so a verdict in the
    // received lines wins even past kMaxAtAnswer bytes.
    if (received.size() > kMaxAtAnswer) {
        line = "(more than " + std::to_string(kMaxAtAnswer) + " bytes without CONNECT)";
        return AtReply::Refused;
    }
    return AtReply::Incomplete;
}

// CLOCAL makes the port ignore modem control lines and CREAD turns on the receiver; both
// directions are set to 115200 baud.
bool MakeRaw(int fd, std::string& error) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        error = "not a terminal: " + std::string(std::strerror(errno));
        return false;
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool OpenModemPort(const std::string& path, std::chrono::milliseconds timeout, int& fd, std::string& error) {
    // O_NOCTTY keeps the port from becoming the process's controlling terminal.
    const int port = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (port < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    if (!MakeRaw(port, why)) {
        error = path + ": " + why;
        close(port);
        return false;
    }
    // Bytes already waiting on the port are discarded, so an old answer cannot be taken as the
    // reply to this command.
    tcflush(port, TCIOFLUSH);
    // One deadline covers the write and every read, not each read on its own.
    const auto deadline = Clock::now() + timeout;
    std::string answer, line;
    if (!WriteAll(port, std::string(kObexSwitchCommand) + "\r", why)) {
        error = "cannot write to " + path + ": " + why;
        close(port);
        return false;
    }
    // Scans before reading, so the first pass on the empty answer is Incomplete and every later
    // read is followed by a rescan of all bytes so far.
    for (;;) {
        const AtReply reply = ScanAtReply(answer, line);
        if (reply == AtReply::Connect) break;
        if (reply == AtReply::Refused) {
            error = "the phone refused to switch " + path + " to OBEX (" + kObexSwitchCommand + " answered " + line + ")";
            close(port);
            return false;
        }
        if (!ReadSome(port, deadline, answer, why)) {
            error = "no CONNECT from " + path + " after " + kObexSwitchCommand + " (" + why + ")";
            close(port);
            return false;
        }
    }
    // fd is set only on success; every failing path has closed the port.
    fd = port;
    return true;
}

bool AnswerObexSwitch(int fd, std::chrono::milliseconds timeout, std::string& error) {
    const auto deadline = Clock::now() + timeout;
    std::string pending;
    for (;;) {
        std::size_t end;
        // CR and LF each end a line, so a CRLF pair leaves an empty command that is skipped.
        while ((end = pending.find_first_of("\r\n")) != std::string::npos) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (command.empty()) continue;
            if (command == kObexSwitchCommand) return WriteAll(fd, "\r\nCONNECT\r\n", error);
            // Any other line starting with "AT" gets OK, so the PC's setup commands pass; anything
            // else gets ERROR.
            if (!WriteAll(fd, StartsWith(command, "AT") ? "\r\nOK\r\n" : "\r\nERROR\r\n", error)) return false;
        }
        // The limit applies to a line still without its end, which would otherwise grow without
        // bound.
        if (pending.size() > kMaxAtAnswer) {
            error = "a command line longer than " + std::to_string(kMaxAtAnswer) + " bytes";
            return false;
        }
        if (!ReadSome(fd, deadline, pending, error)) return false;
    }
}

}  // namespace syncml::host
