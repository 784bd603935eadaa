// Fuzz target: the phone address of `sync --phone` and `phone --obex`. An
// address that is taken must be written back into a form that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/obex/obex_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::host;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool anyPort : {false, true}) {
        ObexAddress a, again;
        std::string error;
        if (!ParseObexAddress(text, a, error, anyPort)) {
            if (error.empty()) std::abort();
            continue;
        }
        const std::string written = FormatObexAddress(a);
        if (!ParseObexAddress(written, again, error, anyPort) || FormatObexAddress(again) != written) std::abort();
    }
    return 0;
}
