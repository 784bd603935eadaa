// The value an element's content stands for: its text with character and entity references
// decoded and CDATA sections unwrapped, as any XML reader sees it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace syncml::model {

// The character a reference names: "lt", "gt", "amp", "quot", "apos", "#60" or "#x3C". False
// for an unknown name or a code outside Unicode (zero and surrogates included).
bool ReferencedCharacter(std::string_view name, std::uint32_t& c);

// Appends the UTF-8 bytes of the character c (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, std::uint32_t c);

// The value of content (the bytes between an element's start and end tag):
//  - text has its references decoded; a '&' that starts no reference ("&" then a name or '#'
//    up to ';') is kept as it is, and so is a '<' that starts no markup, as loose writers
//    send them;
//  - CDATA sections are unwrapped and joined with the text around them; when the content
//    holds a section, white space before the first and after the last one is no data;
//  - comments and processing instructions are no part of the value;
//  - content that holds an element (device information in an item's Data, an anchor's Last
//    and Next) is structure, not text: the value is the content as it stands.
// value points into content (nothing to decode) or into storage. A reference with an unknown
// name or an impossible character code, or an unterminated section, comment or processing
// instruction gives kMalformed with its offset in content; value is then the content as it
// stands.
Error TextValue(std::string_view content, std::string& storage, std::string_view& value);

// The fault TextValue would find in content, without decoding it.
Error TextFault(std::string_view content);

// The same for a caller that only wants the value: the content as it stands when it is
// malformed.
std::string_view TextValueOf(std::string_view content, std::string& storage);

// The value is held as the XML text of an element's content: '&', '<' and '>' are written as
// references. Calls put for each piece, so that it serves both counting and writing.
template <class Put>
void EscapeText(std::string_view value, Put&& put) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '&' && c != '<' && c != '>') continue;
        put(value.substr(from, i - from));
        put(c == '&' ? std::string_view("&amp;") : c == '<' ? std::string_view("&lt;") : std::string_view("&gt;"));
        from = i + 1;
    }
    put(value.substr(from));
}

}  // namespace syncml::model
