// A bounded look into XML text that the tool did not write (a phone's message,
// its device information): the first element of a name within a range, and
// the trimmed text at a path of elements. Never reads outside the range given.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace syncml::host {

using XmlRange = std::pair<std::size_t, std::size_t>;  // [begin, end) within the text

// The content of the first <tag>...</tag> (or <tag .../>, empty) that starts
// inside `within` and ends inside it. false when there is none.
bool FindElement(std::string_view xml, XmlRange within, std::string_view tag, XmlRange& inner);

// The text of `r`, without surrounding white space and a CDATA wrapper.
std::string TrimmedText(std::string_view xml, XmlRange r);

// The text at a path of elements (e.g. Target, LocURI) inside `within`; "" when absent.
std::string TextAt(std::string_view xml, XmlRange within, std::initializer_list<std::string_view> path);

}  // namespace syncml::host
