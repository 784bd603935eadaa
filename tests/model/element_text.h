// Test helpers: the text an element generates or holds, and parsing the inside of an element.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "syncml/elements.h"

namespace syncml::test {

// MakeXML without its NUL, "(null)" for NULL; checks that nLen counts the NUL.
inline std::string Xml(CSyncMLEmt& e) {
    int n = 0;
    const char* xml = e.MakeXML(n);
    if (!xml) return "(null)";
    EXPECT_EQ(xml[n - 1], '\0');
    return std::string(xml, static_cast<std::size_t>(n - 1));
}

// A leaf's value with all value-length bytes (a parsed value ends with its counted NUL).
inline std::string Value(CSyncMLEmt& e) {
    int n = 0;
    const char* v = e.GetValue(n);
    return v ? std::string(v, static_cast<std::size_t>(n)) : "(null)";
}

inline std::string Value(CSyncMLEmt* e) { return e ? Value(*e) : "(absent)"; }

// What a parent writes for a composite child: its GetValue (its XML) without the NUL, or
// "(null)" when the child is left out.
inline std::string AsChild(CSyncMLEmt& e) {
    int n = 0;
    const char* v = e.GetValue(n);
    return v ? std::string(v, static_cast<std::size_t>(n - 1)) : "(null)";
}

// Parses inner as the content of an element, passed the way parsers pass it: with a
// terminating NUL that is counted in the length.
template <class T>
void ParseInner(T& e, const std::string& inner) {
    const std::string content = inner + '\0';
    ASSERT_TRUE(e.Parse(content.data(), static_cast<int>(content.size())));
}

}  // namespace syncml::test
