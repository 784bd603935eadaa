// The bounded XML look-ups shared by the message peek and the device information reader.
#include "core/text/xml_scan.h"

#include <cctype>

namespace syncml::host {

bool FindElement(std::string_view xml, XmlRange within, std::string_view tag, XmlRange& inner) {
    if (within.second > xml.size()) within.second = xml.size();
    std::string open("<");  // built by appending: g++ 12 warns falsely on "<" + string
    open.append(tag);
    std::size_t pos = within.first;
    while (pos < within.second) {
        pos = xml.find(open, pos);
        // Requiring the match to end before within.second keeps the character read next inside the
        // range, even at its last byte.
        if (pos == std::string_view::npos || pos + open.size() >= within.second) return false;
        const char next = xml[pos + open.size()];
        // The name must end here, so a search for <Data skips <DataStore and continues after it.
        if (next == '>' || next == ' ' || next == '/') break;
        pos += open.size();  // a longer name with the same start
    }
    if (pos >= within.second) return false;
    const std::size_t close = xml.find('>', pos);
    if (close == std::string_view::npos || close >= within.second) return false;
    // For a self-closing <tag/>, the content is the empty range just after its '>'.
    if (xml[close - 1] == '/') {
        inner = {close + 1, close + 1};
        return true;
    }
    std::string end("</");
    end.append(tag).append(">");
    // Nesting is not counted: the content ends at the first closing tag after the opening one.
    const std::size_t stop = xml.find(end, close + 1);
    if (stop == std::string_view::npos || stop + end.size() > within.second) return false;
    inner = {close + 1, stop};
    return true;
}

std::string TrimmedText(std::string_view xml, XmlRange r) {
    std::string_view s = xml.substr(r.first, r.second - r.first);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // The minimum of 12 is 9 for the opening marker plus 3 for the closing one. For example,
    // "<![CDATA[x]]>" gives "x".
    if (s.size() >= 12 && s.substr(0, 9) == "<![CDATA[" && s.substr(s.size() - 3) == "]]>")
        s = s.substr(9, s.size() - 12);
    return std::string(s);
}

std::string TextAt(std::string_view xml, XmlRange within, std::initializer_list<std::string_view> path) {
    XmlRange r = within;
    // Each tag is searched only inside the content found for the previous tag; a missing step
    // yields "".
    for (std::string_view tag : path) {
        if (!FindElement(xml, r, tag, r)) return "";
    }
    return TrimmedText(xml, r);
}

}  // namespace syncml::host
