// Small text helpers of the model.
#include "model/text.h"

#include <climits>
#include <cstring>

#include "model/text_value.h"

namespace syncml::model {

int ParseInt(std::string_view text) {
    std::size_t i = 0;
    // Space and the bytes tab through carriage return count as white space.
    auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    // Accumulation stops once the value passes INT_MAX + 1, so a long run of digits cannot
    // overflow long long. Parsing ends at the first non-digit, and text with no digits gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
            break;
        }
    }
    // Since the value is at most INT_MAX + 1, "-2147483648" gives INT_MIN, and any larger negative
    // number also clamps to INT_MIN.
    if (negative) return static_cast<int>(-value);
    // Positive values above INT_MAX, such as "99999999999", clamp to INT_MAX.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view ParsedText(std::string_view content, std::string& storage) {
    return UpToNul(TextValueOf(content, storage));
}

// A null pointer becomes an empty view, so a missing metinf value reads as empty in DataFormat.
std::string_view CString(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace syncml::model
