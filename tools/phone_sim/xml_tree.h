// A small XML reader for the phone: parses one SyncML message into a tree of elements.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace syncml::sim {

// One element. `text` is its character data: plain text with the five named and the numeric
// character references decoded and zero bytes dropped, CDATA contents byte for byte, all runs
// concatenated in document order. Attributes are skipped.
struct XmlNode {
    std::string name;
    std::string text;
    std::vector<XmlNode> children;
    std::size_t innerBegin = 0;  // the raw content lies in the parsed source at [innerBegin, innerEnd)
    std::size_t innerEnd = 0;

    // The first child with this name, null when there is none.
    const XmlNode* Child(std::string_view childName) const;
    // Follows a path of child names separated by '/' ("Item/Source/LocURI"); null when a step is missing.
    const XmlNode* Find(std::string_view path) const;
    // The text at the path with surrounding white space removed; empty when the path is missing.
    std::string TextAt(std::string_view path) const;
    // The decimal number at the path; fallback when it is missing or not a number.
    int NumberAt(std::string_view path, int fallback) const;
    bool Has(std::string_view path) const { return Find(path) != nullptr; }
};

// A parsed message: the source text it was read from and its root element.
struct XmlDocument {
    std::string source;
    XmlNode root;
    // The raw bytes between the start and end tag of a node of this document.
    std::string_view Inner(const XmlNode& node) const;
};

// Parses text into doc. Accepts a leading XML declaration, processing instructions, comments
// and a DOCTYPE; trailing white space and zero bytes after the root. Nesting deeper than 64
// levels, unbalanced tags, unterminated sections and any other byte after the root fail. On
// failure returns false and sets error to what went wrong and where.
bool ParseXml(std::string_view text, XmlDocument& doc, std::string& error);

// The text with '&', '<' and '>' written as character references.
std::string EscapeXml(std::string_view text);

}  // namespace syncml::sim
