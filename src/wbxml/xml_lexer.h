// Small lexing helpers for the encoder's XML input: character classes, searches, start and end tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace syncml::wbxml {

inline bool IsXmlSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True when the byte ends a tag name: white space, '/', '>', or a byte no name may hold.
bool EndsName(uint8_t c);

// A name fit to travel as a literal tag: ASCII letters, digits, '_', ':', '-', '.' and bytes of
// multi-byte characters, not starting with a digit, '-' or '.'. Both directions insist on it, so
// that a literal never corrupts the text around it.
bool IsPlainName(std::string_view name);

// First position >= from where needle starts in data[0, size), or size when absent.
size_t FindBytes(const uint8_t* data, size_t size, size_t from, std::string_view needle);

inline bool StartsWith(const uint8_t* data, size_t size, size_t pos, std::string_view s) {
    return pos <= size && size - pos >= s.size() && std::memcmp(data + pos, s.data(), s.size()) == 0;
}

inline std::string_view View(const uint8_t* data, size_t begin, size_t end) {
    return {reinterpret_cast<const char*>(data) + begin, end - begin};
}

// Compares ASCII text ignoring case.
bool EqualsNoCase(std::string_view a, std::string_view b);

struct StartTag {
    std::string_view name;
    std::string_view xmlns;   // value of the xmlns attribute, empty when absent
    bool empty = false;       // written as <Name/>
    size_t end = 0;           // position after the closing '>'
};

// Parses the start tag whose '<' is at pos. The SyncML languages use no attributes: only xmlns
// (quoted with ' or ") is accepted, anything else fails.
bool ParseStartTag(const uint8_t* data, size_t size, size_t pos, StartTag& tag);

// Parses the end tag whose "</" is at pos; name receives its name, end the position after '>'.
bool ParseEndTag(const uint8_t* data, size_t size, size_t pos, std::string_view& name, size_t& end);

// Parses the DOCTYPE declaration whose "<!DOCTYPE" is at pos: fpi receives the public identifier
// (empty when there is none), end the position after '>'. An internal subset fails.
bool ParseDoctype(const uint8_t* data, size_t size, size_t pos, std::string_view& fpi, size_t& end);

}  // namespace syncml::wbxml
