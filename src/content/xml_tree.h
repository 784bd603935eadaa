// A small bounded XML reader for device information documents: elements and
// their text, namespace prefixes dropped, attributes, comments, processing
// instructions and DOCTYPE skipped, CDATA taken as text, the five predefined
// entities and numeric references decoded.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace syncml::content {

struct XmlNode {
    std::string name;
    std::string text;  // the element's own character data
    std::vector<XmlNode> children;

    const XmlNode* Child(std::string_view name) const;  // the first such child, or null
    std::string ChildText(std::string_view name) const;
};

constexpr int kMaxXmlDepth = 32;

// The root element of the text; error set (code, offset) when the text is
// not well formed or nests deeper than kMaxXmlDepth.
XmlNode ReadXml(std::string_view text, Error& error);

}  // namespace syncml::content
