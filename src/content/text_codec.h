// Byte-level codecs of the contact and calendar formats: quoted-printable,
// 8-bit character sets to UTF-8, UTF-8 checks.
#pragma once
#include <string>
#include <string_view>

namespace syncml::content {

// Decodes quoted-printable text (soft breaks "=\r\n" / "=\n" already removed
// or present; both are taken). A '=' not followed by two hex digits is kept
// as it came, as phones write such values.
std::string QuotedPrintableDecode(std::string_view text);
// Encodes bytes as quoted-printable for one property line: every byte outside
// printable ASCII, '=' and a trailing space become =XX; lines are cut with
// soft breaks so no line passes 76 octets, never inside an =XX triplet.
// firstLineUsed is the length of the line before the value.
std::string QuotedPrintableEncode(std::string_view bytes, std::size_t firstLineUsed);

bool IsValidUtf8(std::string_view bytes);
// Bytes in a named 8-bit charset to UTF-8. Known: UTF-8, US-ASCII,
// ISO-8859-1 / Latin-1, ISO-8859-15, Windows-1252. Unknown charsets, and
// UTF-8 that is not valid, are read as Windows-1252 (a superset of Latin-1 for
// the printable range), so the result is always valid UTF-8.
std::string ToUtf8(std::string_view bytes, std::string_view charset);
// UTF-8 to ISO-8859-1 where every character fits (false otherwise).
bool Utf8ToLatin1(std::string_view utf8, std::string& out);
bool IsAscii(std::string_view bytes);
// The characters of the base64 alphabet (and '=') in text, the rest dropped:
// line breaks, spaces and anything a writer put around the data.
std::string Base64Only(std::string_view text);

}  // namespace syncml::content
