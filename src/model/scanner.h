// The direct-child scanner of the model: walks the child elements of a text in order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace syncml::model {

// One direct child found by the scanner. The views point into the scanned text.
struct ChildElement {
    std::string_view tag;      // tag text, attributes included; "Final"/"MoreData" for the empty forms
    std::string_view content;  // bytes between the start tag and the end tag
    bool selfClosing = false;  // "<Final/>" or "<MoreData/>": no content, and the scan ends here
};

// Yields the same children, in the same order, as asking GetChildEmt for index 0, 1, 2, ...
// but in one pass over the text instead of one rescan per child:
//  - the next child starts at the first '<' after the previous end tag; its tag text runs to
//    the first '>' after it;
//  - "Final/" and "MoreData/" are returned as the empty elements "Final" and "MoreData" and
//    end the scan; any other self-closing tag fails like a missing end tag;
//  - the end tag is "</" + the tag text up to its first blank + ">", found by plain substring
//    search after the start tag; when it is missing the scan ends.
class ChildScanner {
public:
    explicit ChildScanner(std::string_view text) : text_(text) {}
    // Fills child and returns true for the next child; false once the scan has ended.
    bool Next(ChildElement& child);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool done_ = false;
    std::string endTag_;  // reused for every child
};

// Position of the first occurrence of needle in hay at or after from, or npos.
std::size_t Find(std::string_view hay, std::string_view needle, std::size_t from = 0);

// The inside of a CDATA section as CSyncMLEmtCData::ParseCData finds it in text, or in text
// followed by one NUL when nulFollows (parsed content, whose NUL is not in the view): the
// first "<![C" and the first "]]>" + NUL; the inside starts 9 bytes after "<![C". False when
// either is missing or the "]]>" lies before the end of the opening.
bool CDataInner(std::string_view text, bool nulFollows, std::string_view& inner);

}  // namespace syncml::model
