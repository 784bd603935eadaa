// Fuzz target: arbitrary bytes read as iCalendar or vCalendar; every item is
// written as 2.0 (valid UTF-8 that reads back into at least one item) and as
// 1.0 (valid UTF-8), matched against itself and merged with its 1.0 trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/calendar.h"
#include "content/match.h"
#include "content/merge.h"
#include "content/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::content;
    syncml::Error error;
    const auto items = ReadCalendars(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!error.ok() && error.offset != syncml::Error::kNoOffset && error.offset > size) __builtin_trap();
    for (const Component& item : items) {
        const std::string v20 = WriteCalendar(item, "2.0");
        if (!IsValidUtf8(v20)) __builtin_trap();
        if (ReadCalendars(v20, error).empty()) __builtin_trap();
        const std::string v10 = WriteCalendar(item, "1.0");
        if (!IsValidUtf8(v10)) __builtin_trap();
        if (!Same(item, item)) __builtin_trap();
        const auto trip = ReadCalendars(v10, error);
        if (!trip.empty()) Merge(item, trip.front(), {{"text/x-vcalendar", "1.0"}, nullptr});
    }
    return 0;
}
