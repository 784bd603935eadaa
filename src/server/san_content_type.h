// The content-type codes of notification sync items: their texts and the MIME
// types they stand for.
#pragma once

#include <string_view>

namespace syncml::server {

// True for the codes a sync item may carry: 7, 6, 3 and 0.
bool IsSanContentType(int code);

// The display text of a code ("text/x-vcard (0x07)", "text/x-vcalendar (0x06)",
// "text/plain (0x03)", "Not Specified (0x00)"), or "" for any other code. The
// text is static.
const char* SanContentTypeText(int code);

// The code a notification uses for a datastore content type, compared ignoring
// ASCII case: "" → 0, "text/x-vcard" → 7, "text/x-vcalendar" → 6,
// "text/plain" → 3; -1 for every other type (no code stands for it).
int SanContentTypeForMime(std::string_view mimeType);

}  // namespace syncml::server
