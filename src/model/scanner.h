// The direct-child scanner of the model: walks the child elements of a text in order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.h"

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
// Tolerant: the rules of ScanMode::kTolerant; a child ends at its matching end tag (see
// MatchingEndTag), and an unterminated comment, CDATA section, tag or element ends the scan
// (Fault() then says what and where).
class ChildScanner {
public:
    explicit ChildScanner(std::string_view text, ScanMode mode = ScanMode::kExact) : text_(text), mode_(mode) {}
    // Fills child and returns true for the next child; false once the scan has ended.
    bool Next(ChildElement& child);
    // Where the next child is looked for: after a scan that ended early, the
    // text from here on holds the element that could not be read.
    std::size_t Position() const { return pos_; }
    // Tolerant: why the scan ended early when the text is malformed (an unterminated comment,
    // CDATA section, processing instruction or tag, nesting beyond the bound), with the offset
    // in the scanned text; ok() after a scan that ran to the end or stopped at an element that
    // is not closed.
    const Error& Fault() const { return fault_; }

private:
    bool NextTolerant(ChildElement& child);

    std::string_view text_;
    ScanMode mode_;
    std::size_t pos_ = 0;
    bool done_ = false;
    std::string endTag_;  // reused for every child
    Error fault_;
};

// Elements nested deeper than this inside one child make the text malformed (a SyncML message
// nests some ten levels, device information a few more).
inline constexpr std::size_t kMaxNesting = 128;

// The end tag that closes the element named name whose content starts at from: the first
// "</name" (white space allowed before its '>') that is not inside a nested element, a CDATA
// section, a comment, a processing instruction, a declaration or a quoted attribute value.
// Nested elements are matched by name; an end tag that closes no open element is passed over,
// and the element's own end tag also closes nested elements left open, so that a peer's
// loose markup still reads. On success returns the offset of "</" and sets after to just past
// its '>'. npos when the element is not closed; fault then holds the reason when the text is
// malformed (stays ok() for text that merely ends too soon).
std::size_t MatchingEndTag(std::string_view text, std::size_t from, std::string_view name, std::size_t& after,
                           Error& fault);

// Position just after the comment, CDATA section, processing instruction or declaration (with
// its bracketed internal subset) that starts at lt ("<!" or "<?"), or npos when it is not
// closed (fault then says which and where).
std::size_t SkipMarkup(std::string_view text, std::size_t lt, Error& fault);

// An element's name without its namespace prefix ("mi:Type" is "Type").
constexpr std::string_view LocalName(std::string_view tag) {
    const std::size_t colon = tag.rfind(':');
    return colon == std::string_view::npos ? tag : tag.substr(colon + 1);
}

// True for a byte that may start an element name.
constexpr bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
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
