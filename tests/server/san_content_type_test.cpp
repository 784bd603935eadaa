// The content-type codes of sync items: their texts and the datastore types
// they stand for, matched ignoring case.
#include "server/san_content_type.h"

#include <gtest/gtest.h>

#include <string>

namespace syncml::server {
namespace {

// A MIME text maps to a code only if it equals a known type over its full length, ignoring letter
// case: the empty text gives 0, while a leading or trailing space, a prefix or a longer name, or a
// trailing NUL kept inside the std::string all give -1.
TEST(SanContentType, MimeTypeMatchesIgnoringCase) {
    const struct {
        std::string mime;
        int code;
    } cases[] = {
        {"", 0},
        {"text/x-vcard", 7},
        {"TEXT/X-VCARD", 7},
        {"text/x-vcalendar", 6},
        {"TEXT/X-VCALENDAR", 6},
        {"Text/X-vCalendar", 6},
        {"text/plain", 3},
        {"Text/Plain", 3},
        {"text/x-vcard ", -1},
        {" text/plain", -1},
        {"text/vcard", -1},
        {"text/x-vcal", -1},
        {"text/plainx", -1},
        {"text/x-vmessage", -1},
        {"application/vnd.omads-email+xml", -1},
        {std::string("text/plain\0", 11), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(SanContentTypeForMime(c.mime), c.code) << '"' << c.mime << '"';
}

// Exactly the codes 0, 3, 6 and 7 count as known, and each unknown code gives an empty text rather
// than null, so STREQ can compare it; 0x107 is refused, so higher bits are not masked away before
// the lookup.
TEST(SanContentType, CodesAndTexts) {
    const struct {
        int code;
        bool known;
        const char* text;
    } cases[] = {
        {7, true, "text/x-vcard (0x07)"},  {6, true, "text/x-vcalendar (0x06)"}, {3, true, "text/plain (0x03)"},
        {0, true, "Not Specified (0x00)"}, {1, false, ""}, {5, false, ""}, {8, false, ""}, {-1, false, ""},
        {0x107, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSanContentType(c.code), c.known) << c.code;
        EXPECT_STREQ(SanContentTypeText(c.code), c.text) << c.code;
    }
}

}  // namespace
}  // namespace syncml::server
