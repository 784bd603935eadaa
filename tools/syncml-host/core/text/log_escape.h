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

}  // namespace syncml::host
