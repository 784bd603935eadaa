// Small text helpers of the model: atoi over a bounded text, text up to its first NUL, decimals.
#pragma once

#include <string_view>

namespace syncml::model {

// The number atoi would read from text followed by a NUL: leading white space, an optional
// sign, then decimal digits up to the first other byte. Out-of-range numbers saturate at the
// int limits instead of overflowing.
int ParseInt(std::string_view text);

// The bytes of text before its first NUL (all of it when it has none): what a string
// function sees of parsed content.
std::string_view UpToNul(std::string_view text);

// View of a NUL-terminated string; empty for NULL.
std::string_view CString(const char* text);

}  // namespace syncml::model
