// Reads the line format shared by vCard 2.1/3.0/4.0, vCalendar 1.0 and
// iCalendar 2.0 into components: BOM dropped, folded lines joined, soft
// breaks of quoted-printable joined, quoted-printable and CHARSET decoded to
// UTF-8 (bytes that are not UTF-8 read as Windows-1252/Latin-1), bare 2.1
// parameters taken as TYPE values, escaping removed by the rules of the
// object's VERSION. Several objects in one text come back as several.
#pragma once
#include <string_view>
#include <vector>

#include "content/component.h"
#include "platform/error.h"

namespace syncml::content {

struct ReadResult {
    std::vector<Component> objects;  // the top-level components, in order
    std::size_t skippedLines = 0;    // lines inside objects that were no property
    Error error;                     // code and byte offset of the fault; objects read before it stay
};

// Components nest at most this deep (VCALENDAR > VEVENT > VALARM is 3).
constexpr int kMaxDepth = 8;

ReadResult ReadObjects(std::string_view text);

// Escaping of a format: the 2.1 family (vCard 2.1, vCalendar 1.0) escapes only
// ';' and carries line breaks through quoted-printable; the 3.0 family
// (vCard 3.0/4.0, iCalendar 2.0) escapes '\\', ';', ',' and line breaks.
enum class Dialect { k21, k30 };
Dialect DialectOfVersion(std::string_view version);

}  // namespace syncml::content
