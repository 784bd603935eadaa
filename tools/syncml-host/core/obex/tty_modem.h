// A phone's modem port (a USB CDC ACM tty) switched to OBEX with "AT+CPROT=0":
// the PC's side (open the port raw, send the command, wait for CONNECT) and
// the simulated phone's side (answer AT commands until the switch), and the
// scanner of the phone's answer that both share.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace syncml::host {

inline constexpr const char* kObexSwitchCommand = "AT+CPROT=0";
// More answer than this without a verdict ends the switch as refused.
inline constexpr std::size_t kMaxAtAnswer = 4096;

enum class AtReply { Incomplete, Connect, Refused };

// Looks at the bytes the modem answered so far, line by line (CR and/or LF
// end a line; echoed commands and blank lines are skipped): Connect at a line
// "CONNECT" (a rate may follow), Refused at "ERROR", "NO CARRIER", "+CME ERROR..."
// or past kMaxAtAnswer bytes, with `line` the refusing line; else Incomplete.
AtReply ScanAtReply(std::string_view received, std::string& line);

// Opens a modem port (raw, 8N1, no echo), sends the switch command and
// waits up to `timeout` for CONNECT. `fd` is then an OBEX byte stream the
// caller closes. false with `error` saying what went wrong.
bool OpenModemPort(const std::string& path, std::chrono::milliseconds timeout, int& fd, std::string& error);

// Puts a terminal into raw mode (no echo, no line editing, 8 bits). false with `error`.
bool MakeRaw(int fd, std::string& error);

// The phone's side: reads command lines from `fd` and answers "OK" to each
// until the switch command, which is answered "CONNECT" (true). false with
// `error` when the peer goes away, `timeout` passes or too much arrives.
bool AnswerObexSwitch(int fd, std::chrono::milliseconds timeout, std::string& error);

}  // namespace syncml::host
