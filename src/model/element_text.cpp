// Readers of location texts, numbers and leaf texts of a peer's elements.
#include "model/element_text.h"

#include <climits>
#include <cstring>

namespace syncml::model {

// Reading stops at the first byte that is not a digit, so "12ab" gives 12 and "+" or "" gives 0.
int ToInt(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping at INT_MAX + 1 keeps long digit runs from overflowing and lets "-2147483648"
        // give INT_MIN while "2147483648" clamps to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return static_cast<int>(value);
}

// A value holding "42" plus a zero byte has n = 3, and the text stops at the zero, giving "42".
CxString LeafText(CSyncMLEmt* leaf) {
    if (leaf == nullptr) return {};
    int n = 0;
    const char* value = leaf->GetValue(n);
    if (value == nullptr || n < 1) return {};
    const void* zero = std::memchr(value, 0, static_cast<std::size_t>(n));
    const std::size_t len = zero ? static_cast<const char*>(zero) - value : static_cast<std::size_t>(n);
    return CxString(value, len);
}

CxString LocURIOf(CSyncMLEmtLocation* location) {
    if (location == nullptr) return {};
    const char* uri = location->GetLocURI();
    return uri != nullptr ? CxString(uri) : CxString();
}

CxString LocNameOf(CSyncMLEmtLocation* location) {
    if (location == nullptr) return {};
    const char* name = location->GetLocName();
    return name != nullptr ? CxString(name) : CxString();
}

// An absent CmdID gives an empty text, which ToInt turns into 0.
int CmdIDOf(CSyncMLEmt* cmdID) { return ToInt(LeafText(cmdID).c_str()); }

}  // namespace syncml::model
