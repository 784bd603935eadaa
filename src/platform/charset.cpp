// UTF-8 <-> UTF-16LE conversion.
#include "platform/charset.h"

#include <cstdint>

namespace syncml::platform {

namespace {

// Emitted for every malformed sequence or lone surrogate, in both directions.
constexpr char32_t kReplacement = 0xFFFD;

// Low byte first, as UTF-16LE requires.
void PutUnit(std::string& out, uint16_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
}

// cp is at most 0x10FFFF, as every caller in this file ensures. The number of bytes follows the
// value; for example, U+20AC takes three: E2 82 AC.
void PutUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at text[i] and advances i past it. An invalid
// sequence yields U+FFFD and advances one byte only, so that each byte of a
// broken sequence is replaced on its own.
char32_t NextCodePoint(const unsigned char* text, std::size_t length, std::size_t& i) {
    const std::size_t start = i;
    const unsigned char lead = text[i++];
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    char32_t minimum;
    // The lead byte's bit pattern gives the number of continuation bytes and the smallest code
    // point that needs that length. The minimum is what lets overlong forms be rejected below.
    if ((lead & 0xE0) == 0xC0) {
        extra = 1; cp = lead & 0x1F; minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2; cp = lead & 0x0F; minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3; cp = lead & 0x07; minimum = 0x10000;
    } else {
        // Lead bytes that are continuation bytes (10xxxxxx) or F8 to FF start no sequence.
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= length || (text[i] & 0xC0) != 0x80) {
            i = start + 1;
            return kReplacement;
        }
        cp = (cp << 6) | (text[i++] & 0x3F);
    }
    // Rejects overlong encodings, values beyond Unicode and encoded surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        i = start + 1;
        return kReplacement;
    }
    return cp;
}

}  // namespace

std::string Utf8ToUtf16le(const char* text, std::size_t length) {
    std::string out;
    out.reserve(length * 2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length;) {
        const char32_t cp = NextCodePoint(bytes, length, i);
        // Split into a surrogate pair. For example, U+1F600 gives v = 0xF600, which produces
        // 0xD83D and then 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            PutUnit(out, static_cast<uint16_t>(0xD800 + (v >> 10)));
            PutUnit(out, static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            PutUnit(out, static_cast<uint16_t>(cp));
        }
    }
    return out;
}

std::string Utf16leToUtf8(const char* bytes, std::size_t length) {
    std::string out;
    out.reserve(length);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // An odd trailing byte forms no unit and is dropped.
    const std::size_t units = length / 2;
    for (std::size_t u = 0; u < units; ++u) {
        const char32_t unit = b[2 * u] | (b[2 * u + 1] << 8);
        // The u + 1 < units check keeps the read of the following unit inside the buffer.
        if (unit >= 0xD800 && unit <= 0xDBFF && u + 1 < units) {
            const char32_t low = b[2 * u + 2] | (b[2 * u + 3] << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                PutUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++u;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD. Other units are written as they stand.
        PutUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
    }
    return out;
}

}  // namespace syncml::platform
