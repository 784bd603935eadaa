// Fuzz target: encode arbitrary text, decode, re-encode: the second encoding equals the first.
#include <string>

#include "wbxml_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::wbxml::fuzz;
    if (size > (1u << 20)) return 0;
    const auto first = Encode(data, size, false);
    if (!first) return 0;
    const auto xml = Decode(*first);
    Expect(xml.has_value());
    // Only a SyncML root names its language in the decoded text (a DOCTYPE is not written back),
    // and raw device information is WBXML, not text: both are outside the property.
    if (xml->rfind("<SyncML xmlns=\"syncml:SYNCML1.", 0) != 0) return 0;
    if (xml->find("./devinf1") != std::string::npos) return 0;
    const auto second = Encode(*xml, false);
    Expect(second.has_value() && *second == *first);
    return 0;
}
