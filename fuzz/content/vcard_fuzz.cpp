// Fuzz target: arbitrary bytes read as vCards; every card read is written in
// each version, which must be valid UTF-8 and read back as exactly one card.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/text_codec.h"
#include "content/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::content;
    syncml::Error error;
    const auto cards = ReadCards(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!error.ok() && error.offset != syncml::Error::kNoOffset && error.offset > size) __builtin_trap();
    for (const Component& card : cards) {
        for (const char* version : {"2.1", "3.0", "4.0"}) {
            const std::string text = WriteCard(card, version);
            if (!IsValidUtf8(text)) __builtin_trap();
            if (ReadCards(text, error).size() != 1 || !error.ok()) __builtin_trap();
        }
    }
    return 0;
}
