// Date-times of calendar objects: local times of a VTIMEZONE (through
// libical's time zones) or of a vCalendar 1.0 TZ/DAYLIGHT pair turned into
// UTC and back, and day arithmetic for all-day events.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/component.h"

namespace syncml::content {

// The time zones of one calendar object: its VTIMEZONE components, and the
// system's zone database for a TZID that has none.
class ZoneSet {
public:
    explicit ZoneSet(const Component& calendar);
    ~ZoneSet();
    ZoneSet(const ZoneSet&) = delete;
    ZoneSet& operator=(const ZoneSet&) = delete;
    // "20260105T100000" in zone tzid as "20260105T090000Z"; nullopt when the
    // zone or the time cannot be read.
    std::optional<std::string> ToUtc(std::string_view local, std::string_view tzid);
    // The UTC offset in seconds that zone tzid has at a UTC time.
    std::optional<int> OffsetAt(std::string_view utc, std::string_view tzid);

private:
    struct Zones;
    std::unique_ptr<Zones> zones_;
};

// A vCalendar 1.0 zone: TZ (standard offset) and DAYLIGHT periods.
struct Zone10 {
    std::optional<int> standard;  // seconds east of UTC
    struct Period {
        int offset;
        std::string start, end;  // local date-times
    };
    std::vector<Period> daylight;

    static Zone10 FromCalendar(const Component& vcalendar);
    // A floating local time as UTC ("…Z"); the time itself when no TZ is known.
    std::string ToUtc(const std::string& local) const;
};

// "+01:00", "+0100", "-05" as seconds; nullopt when not an offset.
std::optional<int> ParseOffset(std::string_view text);
// "+01:00" from seconds.
std::string FormatOffset(int seconds);

// Moves a date-time or date by seconds ("20261231T230000Z" + 3600 → "20270101T000000Z").
std::string AddSeconds(std::string_view time, long seconds);
// Seconds from a to b (both UTC or both local, date-time form); nullopt when unreadable.
std::optional<long> SecondsBetween(std::string_view a, std::string_view b);
// "20261224" + days.
std::string AddDays(std::string_view date, int days);

bool IsUtc(std::string_view time);
bool IsDateOnly(std::string_view time);

// A 2.0 duration ("-PT15M", "P1D") in seconds and back.
std::optional<long> ParseDuration(std::string_view text);
std::string FormatDuration(long seconds);

}  // namespace syncml::content
