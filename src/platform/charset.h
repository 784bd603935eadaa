// Conversion between the host's 8-bit character set (UTF-8 on this platform)
// and UTF-16LE, used for item data that a phone expects in wide characters.
#pragma once

#include <cstddef>
#include <string>

namespace syncml::platform {

// UTF-8 bytes to UTF-16LE bytes (two bytes per code unit, low byte first).
// Invalid or truncated sequences become U+FFFD; a zero byte becomes a zero code unit.
std::string Utf8ToUtf16le(const char* text, std::size_t length);

// UTF-16LE bytes to UTF-8. A trailing odd byte is ignored; unpaired surrogates
// become U+FFFD.
std::string Utf16leToUtf8(const char* bytes, std::size_t length);

}  // namespace syncml::platform
