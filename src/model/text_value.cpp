// Decoding an element's content into the value it stands for.
#include "model/text_value.h"

#include <cstring>

#include "model/scanner.h"
#include "platform/charset.h"

namespace syncml::model {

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

void AppendUtf8(std::string& out, std::uint32_t c) {
    // Written as UTF-16LE (a surrogate pair above U+FFFF) and converted by the platform.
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

namespace {

bool IsReferenceByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' || c == '_' ||
           c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

bool AllSpace(std::string_view text) {
    for (char c : text) {
        if (!IsXmlSpace(c)) return false;
    }
    return true;
}

// Appends text (no markup in it) with its references decoded; base is its offset in the
// content, for the fault.
// out may be null: the text is then only checked.
Error AppendDecoded(std::string* out, std::string_view text, std::size_t base) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            if (out) out->append(text.substr(i));
            break;
        }
        if (out) out->append(text.substr(i, amp - i));
        std::size_t end = amp + 1;
        while (end < text.size() && IsReferenceByte(text[end])) ++end;
        if (end == amp + 1 || end >= text.size() || text[end] != ';') {
            if (out) out->push_back('&');  // no reference: a loose '&'
            i = amp + 1;
            continue;
        }
        std::uint32_t c = 0;
        if (!ReferencedCharacter(text.substr(amp + 1, end - amp - 1), c)) {
            return Error(ErrorCode::kMalformed, "an unknown reference " + std::string(text.substr(amp, end + 1 - amp)),
                         base + amp);
        }
        if (out) AppendUtf8(*out, c);
        i = end + 1;
    }
    return {};
}

// The value of content into *out (null: only checked). false in structured when the content
// holds an element (out then holds nothing of use).
Error Decode(std::string_view content, std::string* out, bool& structured) {
    structured = false;
    bool sections = false;
    std::size_t textBegin = 0;         // of the text not yet appended
    std::size_t afterLastSection = 0;  // out's size just after the last section
    std::size_t beforeFirstSection = 0;  // out's size just before the first one
    for (std::size_t lt = content.find('<'); lt != std::string_view::npos; lt = content.find('<', lt + 1)) {
        if (lt + 1 >= content.size()) break;
        const char c = content[lt + 1];
        const std::string_view rest = content.substr(lt);
        const bool section = rest.starts_with("<![CDATA[");
        if (c == '/' || IsNameStart(c) || (c == '!' && !section && !rest.starts_with("<!--"))) {
            structured = true;  // an element or a declaration: structure, kept as it stands
            return {};
        }
        if (c != '!' && c != '?') continue;  // a loose '<'
        Error fault;
        const std::size_t after = SkipMarkup(content, lt, fault);
        if (after == std::string_view::npos) return fault;
        if (Error e = AppendDecoded(out, content.substr(textBegin, lt - textBegin), textBegin); !e.ok()) return e;
        if (section && out) {
            if (!sections) beforeFirstSection = out->size();
            out->append(content.substr(lt + 9, after - 3 - lt - 9));
            afterLastSection = out->size();
        }
        sections = sections || section;
        textBegin = after;
        lt = after - 1;
    }
    if (Error e = AppendDecoded(out, content.substr(textBegin), textBegin); !e.ok()) return e;
    if (sections && out) {
        // Indentation around the sections is no data.
        if (AllSpace(std::string_view(*out).substr(afterLastSection))) out->resize(afterLastSection);
        if (AllSpace(std::string_view(*out).substr(0, beforeFirstSection))) out->erase(0, beforeFirstSection);
    }
    return {};
}

bool NothingToDecode(std::string_view content) {
    if (content.empty()) return true;  // memchr must not be given the null data of an empty view
    return std::memchr(content.data(), '&', content.size()) == nullptr &&
           std::memchr(content.data(), '<', content.size()) == nullptr;
}

// The inside of content when it is one CDATA section (white space around it allowed): the
// common form of an item's data, read without a copy.
bool OneSection(std::string_view content, std::string_view& inner) {
    std::size_t begin = 0;
    while (begin < content.size() && IsXmlSpace(content[begin])) ++begin;
    std::size_t end = content.size();
    while (end > begin && IsXmlSpace(content[end - 1])) --end;
    const std::string_view section = content.substr(begin, end - begin);
    constexpr std::size_t kOpen = 9, kClose = 3;  // "<![CDATA[", "]]>"
    if (!section.starts_with("<![CDATA[") || section.size() < kOpen + kClose || !section.ends_with("]]>")) return false;
    if (Find(section, "]]>", kOpen) != section.size() - kClose) return false;
    inner = section.substr(kOpen, section.size() - kOpen - kClose);
    return true;
}

}  // namespace

Error TextValue(std::string_view content, std::string& storage, std::string_view& value) {
    if (OneSection(content, value)) return {};
    value = content;
    if (NothingToDecode(content)) return {};
    std::string out;
    out.reserve(content.size());
    bool structured = false;
    if (Error e = Decode(content, &out, structured); !e.ok() || structured) return e;
    storage.swap(out);
    value = storage;
    return {};
}

Error TextFault(std::string_view content) {
    std::string_view inner;
    if (OneSection(content, inner) || NothingToDecode(content)) return {};
    bool structured = false;
    return Decode(content, nullptr, structured);
}

std::string_view TextValueOf(std::string_view content, std::string& storage) {
    std::string_view value;
    if (!TextValue(content, storage, value).ok()) return content;
    return value;
}

}  // namespace syncml::model
