// Fuzz target: arbitrary bytes read as device information; a fault's offset
// lies inside the input, and the format chosen for each datastore is one this
// side writes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/caps.h"
#include "content/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::content;
    syncml::Error error;
    const DeviceCaps device = ParseDevInf(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!error.ok() && error.offset != syncml::Error::kNoOffset && error.offset > size) __builtin_trap();
    for (const DatastoreCaps& ds : device.datastores)
        for (Kind kind : {Kind::kContact, Kind::kCalendar})
            if (!CanWrite(ChooseTarget(&ds, kind).format, kind)) __builtin_trap();
    return 0;
}
