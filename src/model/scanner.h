// The direct-child scanner of the model: walks the child elements of a text in order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace syncml::model {

// One direct child found by the scanner. The views point into the scanned text.
struct ChildElement {
    std::string_view tag;      // exact: tag text, attributes included; "Final"/"MoreData" for the
                               // empty forms. Tolerant: the element name alone
    std::string_view attributes;  // tolerant: the tag text after the name (empty when exact)
    std::string_view content;  // bytes between the start tag and the end tag
    bool selfClosing = false;  // written "<Name/>": no content. Exact: only Final and MoreData,
                               // and the scan ends here
    std::string_view whole;    // tolerant: the element from its '<' to the end of its end tag
};

// How the scanner reads. Exact is the rule of the exported GetChildEmt (kept for its callers);
// tolerant is how the model reads a peer's message, so that any well-formed spelling of the
// same elements reads the same:
//  - comments, processing instructions, declarations and CDATA sections between elements are
//    skipped;
//  - a name ends at white space, '/' or '>', and attribute values may hold '>';
//  - "<Name/>" and "<Name attributes/>" are children without content, and the scan goes on;
//  - an end tag may hold white space before its '>'.
enum class ScanMode { kExact, kTolerant };

// Exact: yields the same children, in the same order, as asking GetChildEmt for index 0, 1,
// 2, ... but in one pass over the text instead of one rescan per child:
//  - the next child starts at the first '<' after the previous end tag; its tag text runs to
//    the first '>' after it;
//  - "Final/" and "MoreData/" are returned as the empty elements "Final" and "MoreData" and
//    end the scan; any other self-closing tag fails like a missing end tag;
//  - the end tag is "</" + the tag text up to its first blank + ">", found by plain substring
//    search after the start tag; when it is missing the scan ends.
// Tolerant: the rules of ScanMode::kTolerant; a child still ends at the first end tag of its
// name, and an unterminated comment, tag or element ends the scan.
class ChildScanner {
public:
    explicit ChildScanner(std::string_view text, ScanMode mode = ScanMode::kExact) : text_(text), mode_(mode) {}
    // Fills child and returns true for the next child; false once the scan has ended.
    bool Next(ChildElement& child);
    // Where the next child is looked for: after a scan that ended early, the
    // text from here on holds the element that could not be read.
    std::size_t Position() const { return pos_; }

private:
    bool NextTolerant(ChildElement& child);

    std::string_view text_;
    ScanMode mode_;
    std::size_t pos_ = 0;
    bool done_ = false;
    std::string endTag_;  // reused for every child
};

// An element's name without its namespace prefix ("mi:Type" is "Type").
constexpr std::string_view LocalName(std::string_view tag) {
    const std::size_t colon = tag.rfind(':');
    return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

// True for the white space of XML: space, tab, carriage return, line feed.
constexpr bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Position of the '>' that ends a start tag whose name ends before from: the first one outside
// quoted attribute values, or npos.
std::size_t TagEnd(std::string_view text, std::size_t from);

// Position of the first occurrence of needle in hay at or after from, or npos.
std::size_t Find(std::string_view hay, std::string_view needle, std::size_t from = 0);

// The inside of a CDATA section as CSyncMLEmtCData::ParseCData finds it in text, or in text
// followed by one NUL when nulFollows (parsed content, whose NUL is not in the view): the
// first "<![C" and the first "]]>" + NUL; the inside starts 9 bytes after "<![C". False when
// either is missing or the "]]>" lies before the end of the opening.
bool CDataInner(std::string_view text, bool nulFollows, std::string_view& inner);

}  // namespace syncml::model
