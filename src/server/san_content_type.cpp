// Table of notification content-type codes, texts and MIME types.
#include "server/san_content_type.h"

#include "server/san_format.h"

namespace syncml::server {

namespace {

// One row: the notification code, its display text, and the MIME type that SanContentTypeForMime
// matches.
struct ContentType {
    int code;
    const char* text;
    std::string_view mime;
};

// In the order a datastore's content type is matched against them.
constexpr ContentType kContentTypes[] = {
    {san::kContentNotSpecified, "Not Specified (0x00)", ""},
    {san::kContentVCard, "text/x-vcard (0x07)", "text/x-vcard"},
    {san::kContentVCalendar, "text/x-vcalendar (0x06)", "text/x-vcalendar"},
    {san::kContentPlainText, "text/plain (0x03)", "text/plain"},
};

// Only ASCII A–Z are lowered; every other byte is compared exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Strings of different lengths never match, so the length is checked before any byte is compared.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

bool IsSanContentType(int code) {
    for (const auto& type : kContentTypes) {
        if (type.code == code) return true;
    }
    return false;
}

const char* SanContentTypeText(int code) {
    for (const auto& type : kContentTypes) {
        if (type.code == code) return type.text;
    }
    // An unknown code gives an empty string, never null.
    return "";
}

// The first row matching in table order wins; an empty mimeType matches the first row, giving
// kContentNotSpecified.
int SanContentTypeForMime(std::string_view mimeType) {
    for (const auto& type : kContentTypes) {
        if (EqualsIgnoringCase(mimeType, type.mime)) return type.code;
    }
    return -1;
}

}  // namespace syncml::server
