// Lexing helpers of the encoder's XML input.
#include "wbxml/xml_lexer.h"

#include <array>

namespace syncml::wbxml {
namespace {

// White space, '/', '>', '<', '=', both quotes, '&' and the zero byte end a name. Every other byte
// continues it, including bytes at or above 0x80.
constexpr std::array<bool, 256> MakeNameEnds() {
    std::array<bool, 256> t{};
    for (char c : std::string_view(" \t\r\n/><=\"'&")) t[static_cast<uint8_t>(c)] = true;
    t[0] = true;
    return t;
}
constexpr std::array<bool, 256> kNameEnds = MakeNameEnds();

size_t SkipSpace(const uint8_t* data, size_t size, size_t pos) {
    while (pos < size && IsXmlSpace(data[pos])) ++pos;
    return pos;
}

size_t ScanName(const uint8_t* data, size_t size, size_t pos) {
    while (pos < size && !kNameEnds[data[pos]]) ++pos;
    return pos;
}

}  // namespace

bool EndsName(uint8_t c) { return kNameEnds[c]; }

// The first character must be a letter, '_', ':' or a byte of 0x80 or above. Later characters may
// also be digits, '-' or '.'. So "a1" passes and "1a" fails.
bool IsPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<uint8_t>(name[i]);
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool inner = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!start && !(i > 0 && inner)) return false;
    }
    return true;
}

size_t FindBytes(const uint8_t* data, size_t size, size_t from, std::string_view needle) {
    // The result is size when there is no match, an empty needle, or from > size.
    if (needle.empty() || from > size) return size;
    const auto first = static_cast<uint8_t>(needle[0]);
    size_t pos = from;
    // memchr scans only where a full needle still fits, so memcmp stays in bounds. For example,
    // with size 10 and a 3-byte needle, the last candidate start is 7.
    while (size - pos >= needle.size()) {
        const void* hit = std::memchr(data + pos, first, size - pos - needle.size() + 1);
        if (hit == nullptr) return size;
        pos = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
        if (std::memcmp(data + pos, needle.data(), needle.size()) == 0) return pos;
        ++pos;
    }
    return size;
}

// Only ASCII letters are folded. Other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool ParseStartTag(const uint8_t* data, size_t size, size_t pos, StartTag& tag) {
    // pos is at '<', and the name starts right after it.
    size_t p = pos + 1;
    const size_t nameEnd = ScanName(data, size, p);
    if (nameEnd == p) return false;
    tag = StartTag{};
    tag.name = View(data, p, nameEnd);
    p = nameEnd;
    bool seenXmlns = false;
    for (;;) {
        const size_t afterSpace = SkipSpace(data, size, p);
        if (afterSpace >= size) return false;
        if (data[afterSpace] == '>') {
            tag.end = afterSpace + 1;
            return true;
        }
        if (data[afterSpace] == '/') {
            if (afterSpace + 1 >= size || data[afterSpace + 1] != '>') return false;
            tag.empty = true;
            tag.end = afterSpace + 2;
            return true;
        }
        // An attribute needs white space before it.
        if (afterSpace == p) return false;
        p = afterSpace;
        const size_t attrEnd = ScanName(data, size, p);
        // The only attribute accepted is one xmlns. Any other attribute, or a second xmlns, fails.
        if (View(data, p, attrEnd) != "xmlns" || seenXmlns) return false;
        p = SkipSpace(data, size, attrEnd);
        if (p >= size || data[p] != '=') return false;
        p = SkipSpace(data, size, p + 1);
        if (p >= size || (data[p] != '"' && data[p] != '\'')) return false;
        const uint8_t quote = data[p++];
        // The value is taken verbatim up to the next matching quote.
        const void* close = std::memchr(data + p, quote, size - p);
        if (close == nullptr) return false;
        const auto valueEnd = static_cast<size_t>(static_cast<const uint8_t*>(close) - data);
        tag.xmlns = View(data, p, valueEnd);
        if (tag.xmlns.find('<') != std::string_view::npos) return false;
        seenXmlns = true;
        p = valueEnd + 1;
    }
}

bool ParseEndTag(const uint8_t* data, size_t size, size_t pos, std::string_view& name, size_t& end) {
    // pos is at "</". No space may precede the name, but space may precede the '>'.
    const size_t p = pos + 2;
    const size_t nameEnd = ScanName(data, size, p);
    if (nameEnd == p) return false;
    const size_t close = SkipSpace(data, size, nameEnd);
    if (close >= size || data[close] != '>') return false;
    name = View(data, p, nameEnd);
    end = close + 1;
    return true;
}

bool ParseDoctype(const uint8_t* data, size_t size, size_t pos, std::string_view& fpi, size_t& end) {
    fpi = {};
    bool afterPublic = false;
    // pos is at "<!DOCTYPE", whose nine bytes are skipped.
    size_t p = pos + 9;  // "<!DOCTYPE"
    while (p < size) {
        const uint8_t c = data[p];
        if (c == '>') {
            end = p + 1;
            return true;
        }
        // An internal subset or a nested markup start is not supported.
        if (c == '[' || c == '<') return false;
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(data + p + 1, c, size - p - 1);
            if (close == nullptr) return false;
            const auto q = static_cast<size_t>(static_cast<const uint8_t*>(close) - data);
            // Only the first quoted literal right after PUBLIC is taken. A following system
            // literal is skipped.
            if (afterPublic && fpi.empty()) fpi = View(data, p + 1, q);
            afterPublic = false;
            p = q + 1;
            continue;
        }
        if (StartsWith(data, size, p, "PUBLIC")) {
            afterPublic = true;
            p += 6;
            continue;
        }
        ++p;
    }
    // The input ended before the closing '>'.
    return false;
}

}  // namespace syncml::wbxml
