// Fuzz target: XMLToWBXML on arbitrary text, with and without the string table; every encoding decodes.
#include <string>

#include "wbxml_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::wbxml::fuzz;
    if (size > (1u << 20)) return 0;
    const auto plain = Encode(data, size, false);
    const auto table = Encode(data, size, true);
    // The string table changes how strings are stored, never whether the text is acceptable.
    Expect(plain.has_value() == table.has_value());
    if (!plain) return 0;
    const auto fromPlain = Decode(*plain);
    const auto fromTable = Decode(*table);
    Expect(fromPlain.has_value() && fromTable.has_value());
    Expect(table->size() <= plain->size());
    // Same text either way, unless raw device information (whose own table differs) is inside.
    if (fromPlain->find("./devinf1") == std::string::npos) Expect(*fromPlain == *fromTable);
    return 0;
}
