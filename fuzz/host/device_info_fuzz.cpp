// Fuzz target: the device information in a phone's message (the message's XML
// text, and the document alone). What is taken stays within the bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/session/device_info.h"

namespace {

void Check(const syncml::host::DeviceInfo& d) {
    using namespace syncml::host;
    if (d.datastores.size() > kMaxDeviceDatastores || d.manufacturer.size() > kMaxDeviceField ||
        d.model.size() > kMaxDeviceField)
        std::abort();
    for (const DeviceDatastore& s : d.datastores) {
        if (s.rx.size() > kMaxDeviceFormats || s.tx.size() > kMaxDeviceFormats || s.uri.size() > kMaxDeviceField)
            std::abort();
        for (char c : s.uri) {
            if (static_cast<unsigned char>(c) < 0x20) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::host;
    const std::string text(reinterpret_cast<const char*>(data), size);
    DeviceInfo d;
    if (ReadDeviceInfo(text, d)) Check(d);
    if (ParseDevInf(text, d)) Check(d);
    return 0;
}
