// Text from a peer made safe for a log line: no control byte (CR, LF, ESC,
// ...) reaches the log raw, so a peer can neither forge a line nor drive the
// terminal that shows the log.
#pragma once

#include <string>
#include <string_view>

namespace syncml::host {

// One field of a log line: every byte outside printable ASCII, the space and
// the backslash become \xNN, so the field stays one word.
std::string LogField(std::string_view text);

// Free text in a log line (an error message): as LogField, but spaces stay.
std::string LogText(std::string_view text);

// A peer's text shown on a terminal as the text it is: valid UTF-8 stays,
// every control character goes (C0 and DEL, C1 written as UTF-8, U+0080 to
// U+009F), and so does every byte that is not part of valid UTF-8 (a raw
// 0x9B is a control sequence introducer to some terminals).
std::string TerminalText(std::string_view text);

}  // namespace syncml::host
