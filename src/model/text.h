// Small text helpers of the model: atoi over a bounded text, text up to its first NUL, decimals.
#pragma once

#include <string>
#include <string_view>

namespace syncml::model {

// The number atoi would read from text followed by a NUL: leading white space, an optional
// sign, then decimal digits up to the first other byte. Out-of-range numbers saturate at the
// int limits instead of overflowing.
int ParseInt(std::string_view text);

// The bytes of text before its first NUL (all of it when it has none): what a string
// function sees of parsed content.
std::string_view UpToNul(std::string_view text);

// The value of a parsed leaf's content (references decoded, CDATA unwrapped) up to its first
// NUL; the view points into content or storage.
std::string_view ParsedText(std::string_view content, std::string& storage);

// View of a NUL-terminated string; empty for NULL.
std::string_view CString(const char* text);

}  // namespace syncml::model
