// Escaping of peer text for the log.
#include "core/text/log_escape.h"

namespace syncml::host {

namespace {

// Each byte is kept as is only when it is printable ASCII other than the backslash, or a space
// with keepSpaces. Every other byte, including each byte of a multi-byte UTF-8 character, becomes
// the four characters \xNN. For example, a tab (0x09) gives "\x09". A backslash gives "\x5c", so
// an escape written by this function cannot be confused with peer text.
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

// The length of the valid UTF-8 sequence at `at` (shortest form, no
// surrogates, at most U+10FFFF), or 0.
std::size_t Utf8Length(std::string_view s, std::size_t at) {
    const auto c = static_cast<unsigned char>(s[at]);
    std::size_t n = 0;
    unsigned min = 0;
    unsigned code = 0;
    if (c < 0x80) return 1;
    // Lead bytes 0xC0 and 0xC1 are refused here because they could only start overlong forms.
    // `min` catches the remaining overlong sequences once the code point has been assembled.
    if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000, code = c & 0x07;
    else return 0;
    // A lead byte that promises more bytes than remain in `s` gives 0, so the loop never reads
    // past the end.
    if (s.size() - at < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[at + i]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = Utf8Length(text, at);
        if (n == 0) {
            ++at;  // not UTF-8: dropped
            continue;
        }
        const auto c = static_cast<unsigned char>(text[at]);
        // C1 controls U+0080 to U+009F are encoded as C2 80 to C2 9F. So a two-byte sequence led
        // by 0xC2 whose second byte is below 0xA0 is dropped; for example, C2 9B is dropped.
        const bool control = (n == 1 && (c < 0x20 || c == 0x7F)) ||
                             (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
        if (!control) out.append(text.substr(at, n));
        at += n;
    }
    return out;
}

std::string LogField(std::string_view text) {
    return Escaped(text, false);
}

std::string LogText(std::string_view text) {
    return Escaped(text, true);
}

}  // namespace syncml::host
