// Quoted-printable, character sets and UTF-8 checks.
#include "content/text_codec.h"

#include "content/component.h"

namespace syncml::content {
namespace {

// Both cases of hex digit are accepted; -1 marks any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Writes at most three bytes, which covers every code point the charset tables below produce.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Windows-1252 code points of 0x80..0x9F (0 where the code page has none:
// those bytes are taken as the Latin-1 control of the same number).
constexpr unsigned short kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Only the bytes where ISO-8859-15 differs from Latin-1 are remapped; every other byte is its own
// code point.
unsigned Latin9(unsigned char b) {
    switch (b) {
        case 0xA4: return 0x20AC;
        case 0xA6: return 0x0160;
        case 0xA8: return 0x0161;
        case 0xB4: return 0x017D;
        case 0xB8: return 0x017E;
        case 0xBC: return 0x0152;
        case 0xBD: return 0x0153;
        case 0xBE: return 0x0178;
        default: return b;
    }
}

}  // namespace

std::string QuotedPrintableDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // A soft break emits nothing, so the two halves of a cut line join directly.
        if (i + 1 < text.size() && text[i + 1] == '\n') {  // soft break
            i += 1;
            continue;
        }
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        // A '=' at the very end, or before fewer than two hex digits, falls through as a literal
        // '='.
        const int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
            out += c;
            continue;
        }
        // Trace "=C3=A9": 0xC3 and 0xA9 are appended as two raw bytes, and the index skips the two
        // hex digits.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string QuotedPrintableEncode(std::string_view bytes, std::size_t firstLineUsed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t line = firstLineUsed;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const bool last = i + 1 == bytes.size();
        // A space counts as plain only when more bytes follow it; a space in the last place is
        // written "=20".
        const bool plain = b >= 33 && b <= 126 && b != '=' ? true : (b == ' ' && !last);
        const std::size_t width = plain ? 1 : 3;
        // Cutting at 75 leaves room for the '=' of the soft break within 76 octets; a triplet that
        // does not fit moves whole onto the next line.
        if (line + width > 75) {
            out += "=\r\n";
            line = 0;
        }
        if (plain) {
            out += static_cast<char>(b);
        } else {
            out += '=';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        line += width;
    }
    return out;
}

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n;
        unsigned cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1, cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2, cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3, cp = b & 0x07;
        } else {
            return false;
        }
        // The last continuation byte would sit at index i + n, so that index must be below the
        // size.
        if (i + n >= s.size()) return false;  // the sequence runs past the end
        for (std::size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong forms (for example C0 80 for NUL), UTF-16 surrogate halves and values
        // above U+10FFFF.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string Base64Only(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
            c == '=')
            out += c;
    return out;
}

bool IsAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
    const std::string cs = Upper(charset);
    const bool latin1 = cs == "ISO-8859-1" || cs == "LATIN1" || cs == "LATIN-1" || cs == "ISO8859-1";
    const bool latin9 = cs == "ISO-8859-15" || cs == "LATIN-9" || cs == "LATIN9";
    // Text that is valid UTF-8 is kept unchanged unless a Latin charset is named, because valid
    // UTF-8 is unlikely to be meant as Windows-1252.
    if (!latin1 && !latin9 && IsValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    // Each byte becomes at most three bytes, so this only sizes the buffer for the usual case.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        unsigned cp = b;
        if (latin9) {
            cp = Latin9(b);
        } else if (!latin1 && b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80]) {
            cp = kCp1252High[b - 0x80];
        }
        // Every path ends here, so each input byte yields exactly one code point.
        AppendUtf8(out, cp);
    }
    return out;
}

// out is cleared first, and on a false return it holds only the characters converted up to the
// failure.
bool Utf8ToLatin1(std::string_view utf8, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else if ((b == 0xC2 || b == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace syncml::content
