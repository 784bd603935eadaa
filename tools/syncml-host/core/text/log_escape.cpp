// Escaping of peer text for the log.
#include "core/text/log_escape.h"

namespace syncml::host {

namespace {

std::string Escaped(std::string_view text, bool keepSpaces) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c > 0x20 && c < 0x7F && c != '\\') || (keepSpaces && c == ' ')) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string LogField(std::string_view text) {
    return Escaped(text, false);
}

std::string LogText(std::string_view text) {
    return Escaped(text, true);
}

}  // namespace syncml::host
