// Fuzz target: WBXMLToXML on arbitrary bytes, under every language code and both generation kinds;
// and the exported message check, whose reason is always a terminated text within its room.
#include <cstdlib>
#include <cstring>

#include "syncml/convert.h"
#include "wbxml_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::wbxml::fuzz;
    if (size > (1u << 20)) return 0;
    // The helper checks the contract of every call: a result with its terminator, or nothing.
    Decode(data, size, WBXML_LANG_SYNCML12, WBXML_GEN_INDENT);
    for (int language : {19, 20, 21, 22, 23, 24}) Decode(data, size, language, WBXML_GEN_COMPACT);
    for (int isWbxml : {1, 0}) {
        char why[64];
        std::memset(why, 'x', sizeof why);
        if (!SyncMLCheckMessage(data, static_cast<int>(size), isWbxml, why, sizeof why) &&
            std::memchr(why, 0, sizeof why) == nullptr) {
            std::abort();  // the reason overran its room or is not terminated
        }
    }
    return 0;
}
