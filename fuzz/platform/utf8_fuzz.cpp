// Converts arbitrary bytes UTF-8 -> UTF-16LE -> UTF-8 and UTF-16LE -> UTF-8;
// valid text must survive the round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string wide = syncml::platform::Utf8ToUtf16le(bytes, size);
    const std::string narrow = syncml::platform::Utf16leToUtf8(wide.data(), wide.size());
    // Every code point becomes valid UTF-8, so a second trip is exact.
    const std::string wide2 = syncml::platform::Utf8ToUtf16le(narrow.data(), narrow.size());
    if (wide2 != wide) std::abort();
    syncml::platform::Utf16leToUtf8(bytes, size);
    return 0;
}
