// CDATA sections of character data: the split on writing and the join on reading.
#include "model/character_data.h"

#include <cstdint>

#include "model/scanner.h"
#include "platform/charset.h"

namespace syncml::model {

namespace {

constexpr std::string_view kSplit = "]]]]><![CDATA[>";

// Appends the UTF-8 bytes of the character code c (at most U+10FFFF, no surrogate): written
// as UTF-16LE (a surrogate pair above U+FFFF) and converted by the platform.
void AppendUtf8(std::string& out, std::uint32_t c) {
    char units[4];
    std::size_t n = 0;
    const auto put = [&](std::uint32_t unit) {
        units[n++] = static_cast<char>(unit & 0xFF);
        units[n++] = static_cast<char>(unit >> 8);
    };
    if (c < 0x10000) {
        put(c);
    } else {
        put(0xD800 | ((c - 0x10000) >> 10));
        put(0xDC00 | ((c - 0x10000) & 0x3FF));
    }
    out += platform::Utf16leToUtf8(units, n);
}

// The character a reference names ("lt", "#60", "#x3C"); false for an unknown name or a code
// outside Unicode.
bool ReferencedCharacter(std::string_view name, std::uint32_t& c) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, character] : kNamed) {
        if (name == entity) {
            c = static_cast<unsigned char>(character);
            return true;
        }
    }
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t value = 0;
    for (char d : digits) {
        std::uint32_t v = 0;
        if (d >= '0' && d <= '9') v = static_cast<std::uint32_t>(d - '0');
        else if (hex && d >= 'a' && d <= 'f') v = static_cast<std::uint32_t>(d - 'a' + 10);
        else if (hex && d >= 'A' && d <= 'F') v = static_cast<std::uint32_t>(d - 'A' + 10);
        else return false;
        value = value * (hex ? 16 : 10) + v;
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    c = value;
    return true;
}

// Appends text that stands between two sections with its references decoded; a '&' that
// starts no known reference stays as it is.
void AppendText(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t semi = text.find(';', amp + 1);
        std::uint32_t c = 0;
        if (semi != std::string_view::npos && ReferencedCharacter(text.substr(amp + 1, semi - amp - 1), c)) {
            AppendUtf8(out, c);
            i = semi + 1;
        } else {
            out.push_back('&');
            i = amp + 1;
        }
    }
}

}  // namespace

void AppendCData(std::string& out, std::string_view bytes) {
    out.append(kCDataOpen);
    for (std::size_t from = 0;;) {
        const std::size_t hit = Find(bytes, kCDataClose, from);
        if (hit == std::string_view::npos) {
            out.append(bytes.substr(from));
            break;
        }
        out.append(bytes.substr(from, hit - from)).append(kSplit);
        from = hit + kCDataClose.size();
    }
    out.append(kCDataClose);
}

std::size_t CDataSize(std::string_view bytes) {
    std::size_t size = kCDataOpen.size() + bytes.size() + kCDataClose.size();
    for (std::size_t hit = Find(bytes, kCDataClose); hit != std::string_view::npos;
         hit = Find(bytes, kCDataClose, hit + kCDataClose.size())) {
        size += kSplit.size() - kCDataClose.size();
    }
    return size;
}

bool JoinCDataSections(std::string_view inner, std::string& out) {
    std::size_t close = Find(inner, kCDataClose);
    if (close == std::string_view::npos) return false;
    std::string joined;
    joined.reserve(inner.size());
    std::size_t from = 0;
    for (; close != std::string_view::npos; close = Find(inner, kCDataClose, from)) {
        joined.append(inner.substr(from, close - from));
        const std::size_t textBegin = close + kCDataClose.size();
        const std::size_t open = Find(inner, kCDataOpen, textBegin);
        if (open == std::string_view::npos) return false;
        const std::string_view text = inner.substr(textBegin, open - textBegin);
        if (text.find('<') != std::string_view::npos) return false;
        AppendText(joined, text);
        from = open + kCDataOpen.size();
    }
    joined.append(inner.substr(from));
    out.swap(joined);
    return true;
}

bool CDataValue(std::string_view content, bool nulFollows, std::string& storage, std::string_view& value) {
    std::string_view text = content;
    // Indentation after the last section is no part of the data.
    while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
    if (!text.ends_with(kCDataClose)) text = content;
    std::string_view inner;
    if (!CDataInner(text, nulFollows, inner)) return false;
    if (JoinCDataSections(inner, storage)) {
        value = storage;
    } else {
        value = inner;
    }
    return true;
}

}  // namespace syncml::model
