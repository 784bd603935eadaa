// Fuzz target: XMLToWBXML on arbitrary text, with and without the string table; every encoding decodes.
#include <string>
#include <string_view>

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
    // Same text either way, unless an embedded DevInf document (with a table of its own) is inside.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find("<DevInf") == std::string_view::npos) Expect(*fromPlain == *fromTable);
    return 0;
}
