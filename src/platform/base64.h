// Base64 with the standard alphabet and '=' padding (RFC 4648, section 4).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace syncml::platform {

// The padded Base64 text of length bytes at data (data may be null when length is 0).
std::string Base64Encode(const void* data, std::size_t length);
inline std::string Base64Encode(std::string_view bytes) { return Base64Encode(bytes.data(), bytes.size()); }

// Decodes Base64 text into out (replaced). Spaces, tabs, CR and LF anywhere are
// skipped, since the text often arrives wrapped inside XML. Padding may be
// present or left out; '=' is accepted only at the end and only where it
// pads a final group of two or three characters. Any other character, a lone
// final character, or text after the padding fails (false, out cleared).
// Unused low bits of the last character are ignored.
bool Base64Decode(std::string_view text, std::string& out);
// The same; on failure errorAt receives the offset of the first character that cannot stand
// where it stands, or text.size() when the text ends inside a group.
bool Base64Decode(std::string_view text, std::string& out, std::size_t& errorAt);

}  // namespace syncml::platform
