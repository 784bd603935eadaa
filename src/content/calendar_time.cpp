// Time zone and date-time arithmetic of calendar objects, on libical.
#include "content/calendar_time.h"

#include <libical/ical.h>

#include <cstdlib>
#include <mutex>

#include "content/line_writer.h"

namespace syncml::content {
namespace {

// Accepts exactly three shapes: 8 digits (a date), 15 characters with 'T' at index 8, and 16 with
// a 'Z' also at index 15. Every other position must be a digit.
bool ValidTime(std::string_view text) {
    if (text.size() != 8 && text.size() != 15 && text.size() != 16) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 ? c != 'T' : i == 15 ? c != 'Z' : (c < '0' || c > '9')) return false;
    }
    return true;
}

// The shape check runs before libical sees the text; values that libical reads as null or invalid,
// such as month 13, are then rejected.
std::optional<icaltimetype> Parse(std::string_view text) {
    if (!ValidTime(text)) return std::nullopt;
    icaltimetype t = icaltime_from_string(std::string(text).c_str());
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
    return t;
}

// The 'Z' comes only from the utc argument, not from t's zone, and a date-only value prints as 8
// digits.
std::string Format(icaltimetype t, bool utc) {
    char buf[32];
    if (t.is_date) {
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
    } else {
        std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d%s", t.year, t.month, t.day, t.hour, t.minute,
                      t.second, utc ? "Z" : "");
    }
    return buf;
}

// Zones made from VTIMEZONE text are kept for the process, keyed by that text:
// libical expands a zone's changes on first use, which costs far more than a
// conversion, and the same few zones come with every event of a calendar. The
// cache is bounded; a zone past the bound is made and freed per use.
class ZoneCache {
public:
    // Keys are the whole VTIMEZONE text, so the same zone written differently takes separate
    // entries.
    static constexpr std::size_t kMaxZones = 64;
    // The zone of a VTIMEZONE's text (null when libical refuses it); owned
    // by the cache, or by temp when the cache is full.
    icaltimezone* Get(const std::string& text, std::unique_ptr<icaltimezone, void (*)(icaltimezone*)>& temp) {
        // The lock covers both the lookup and the insert, so two threads cannot add the same text
        // twice.
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto it = zones_.find(text); it != zones_.end()) return it->second;
        icalcomponent* comp = icalcomponent_new_from_string(text.c_str());
        if (!comp) return nullptr;
        icaltimezone* zone = icaltimezone_new();
        // When libical does not accept the component, both the component and the new zone are
        // freed here and null is returned.
        if (!icaltimezone_set_component(zone, comp)) {
            icalcomponent_free(comp);
            icaltimezone_free(zone, 1);
            return nullptr;
        }
        // Past the bound, the zone goes to temp, so the returned pointer is valid only as long as
        // the caller keeps temp.
        if (zones_.size() >= kMaxZones) {
            temp.reset(zone);
            return zone;
        }
        zones_.emplace(text, zone);
        return zone;
    }

private:
    std::mutex mutex_;
    std::map<std::string, icaltimezone*> zones_;
};

ZoneCache& Cache() {
    // The cache is never deleted, so the cached zones stay valid during static destruction.
    static ZoneCache* cache = new ZoneCache;  // lives as long as the process, like libical's own zones
    return *cache;
}

void FreeZone(icaltimezone* zone) { icaltimezone_free(zone, 1); }

}  // namespace

// Zones holds a reference to the calendar, so a ZoneSet must not outlive the calendar it was built
// from. temps keeps zones made past the cache bound alive until the set is destroyed.
struct ZoneSet::Zones {
    const Component& calendar;
    std::vector<std::unique_ptr<icaltimezone, void (*)(icaltimezone*)>> temps;
    // The first VTIMEZONE with a matching TZID is serialised and looked up in the cache. With no
    // match, the TZID is tried as a libical built-in zone name, and null comes back when neither
    // exists.
    icaltimezone* Find(std::string_view tzid) {
        for (const Component& c : calendar.children) {
            if (c.name != "VTIMEZONE" || c.Get("TZID") != tzid) continue;
            std::unique_ptr<icaltimezone, void (*)(icaltimezone*)> temp(nullptr, &FreeZone);
            icaltimezone* zone = Cache().Get(WriteObject(c, WriteOptions{}), temp);
            if (temp) temps.push_back(std::move(temp));
            return zone;
        }
        return icaltimezone_get_builtin_timezone(std::string(tzid).c_str());
    }
};

ZoneSet::ZoneSet(const Component& calendar) : zones_(new Zones{calendar, {}}) {}
ZoneSet::~ZoneSet() = default;

// Returns nullopt for a time that fails Parse, an unknown zone or a date-only value. The parsed
// time is tagged with the zone and converted, so the result always ends in 'Z'.
std::optional<std::string> ZoneSet::ToUtc(std::string_view local, std::string_view tzid) {
    auto t = Parse(local);
    icaltimezone* zone = zones_->Find(tzid);
    if (!t || !zone || t->is_date) return std::nullopt;
    icaltimetype u = icaltime_convert_to_zone(icaltime_set_timezone(&*t, zone), icaltimezone_get_utc_timezone());
    return Format(u, true);
}

// The time is treated as UTC whether or not it carries a 'Z'. The result is the zone's offset in
// seconds at that instant, for example 3600 for +01:00; the daylight flag is discarded.
std::optional<int> ZoneSet::OffsetAt(std::string_view utc, std::string_view tzid) {
    auto t = Parse(utc);
    icaltimezone* zone = zones_->Find(tzid);
    if (!t || !zone) return std::nullopt;
    int daylight = 0;
    *t = icaltime_set_timezone(&*t, icaltimezone_get_utc_timezone());
    return icaltimezone_get_utc_offset_of_utc_time(zone, &*t, &daylight);
}

// Only DAYLIGHT properties with at least four values, a first value of TRUE in any case and a
// parsable offset become periods. Their start and end values are kept as text.
Zone10 Zone10::FromCalendar(const Component& cal) {
    Zone10 zone;
    zone.standard = ParseOffset(cal.Get("TZ"));
    for (const Property& p : cal.props) {
        if (p.name != "DAYLIGHT" || p.values.size() < 4 || Upper(p.values[0]) != "TRUE") continue;
        if (auto off = ParseOffset(p.values[1])) zone.daylight.push_back({*off, p.values[2], p.values[3]});
    }
    return zone;
}

// The input comes back unchanged without a TZ offset, when it is already UTC or date-only, or when
// it fails Parse. Periods are compared as strings, and the last matching one wins. With standard
// +01:00 (3600), "…T120000" becomes "…T110000" plus 'Z'. AddSeconds keeps the input's lack of 'Z',
// so the 'Z' is appended here.
std::string Zone10::ToUtc(const std::string& local) const {
    if (!standard || IsUtc(local) || IsDateOnly(local) || !Parse(local)) return local;
    int offset = *standard;
    for (const Period& p : daylight)
        if (local >= p.start && local < p.end) offset = p.offset;
    std::string utc = AddSeconds(local, -offset);
    return utc + "Z";
}

// A sign is required, colons are ignored, and exactly 2 or 4 digits are allowed. For example,
// "+05:30" gives 19800 and "-08" gives -28800, while "+5" and hours above 14 are rejected.
std::optional<int> ParseOffset(std::string_view text) {
    if (text.size() < 2 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    std::string digits;
    for (char c : text.substr(1)) {
        if (c >= '0' && c <= '9') digits += c;
        else if (c != ':') return std::nullopt;
    }
    if (digits.size() != 2 && digits.size() != 4) return std::nullopt;
    const int hours = std::atoi(digits.substr(0, 2).c_str());
    const int minutes = digits.size() == 4 ? std::atoi(digits.substr(2).c_str()) : 0;
    if (hours > 14 || minutes > 59) return std::nullopt;
    const int seconds = hours * 3600 + minutes * 60;
    return text[0] == '-' ? -seconds : seconds;
}

// Always prints "±HH:MM" with the seconds dropped: -19800 gives "-05:30", and 0 gives "+00:00".
std::string FormatOffset(int seconds) {
    const int a = seconds < 0 ? -seconds : seconds;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", seconds < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
    return buf;
}

// Unparsable text is returned unchanged. icaltime_adjust carries overflow into minutes, days and
// months, and the 'Z' is kept only if the input had one.
std::string AddSeconds(std::string_view time, long seconds) {
    auto t = Parse(time);
    if (!t) return std::string(time);
    icaltime_adjust(&*t, 0, 0, 0, static_cast<int>(seconds));
    return Format(*t, IsUtc(time));
}

// Returns b minus a, with both read as UTC and is_date cleared, so a date counts from midnight.
// For example, "…T000000" to "…T013000" gives 5400.
std::optional<long> SecondsBetween(std::string_view a, std::string_view b) {
    auto x = Parse(a), y = Parse(b);
    if (!x || !y) return std::nullopt;
    x->is_date = y->is_date = 0;
    const icaltimezone* utc = icaltimezone_get_utc_timezone();
    return static_cast<long>(icaltime_as_timet_with_zone(*y, utc) - icaltime_as_timet_with_zone(*x, utc));
}

// days may be negative, and invalid text is returned unchanged.
std::string AddDays(std::string_view date, int days) {
    auto t = Parse(date);
    if (!t) return std::string(date);
    icaltime_adjust(&*t, days, 0, 0, 0);
    return Format(*t, IsUtc(date));
}

bool IsUtc(std::string_view time) { return !time.empty() && time.back() == 'Z'; }
// Only the length is checked, not the digits.
bool IsDateOnly(std::string_view time) { return time.size() == 8; }

// Text over 32 characters is refused. libical's error state is cleared after parsing, and the
// result is in seconds, for example "PT1H30M" gives 5400.
std::optional<long> ParseDuration(std::string_view text) {
    if (text.empty() || text.size() > 32) return std::nullopt;
    struct icaldurationtype d = icaldurationtype_from_string(std::string(text).c_str());
    icalerror_clear_errno();
    if (icaldurationtype_is_bad_duration(d)) return std::nullopt;
    return static_cast<long>(icaldurationtype_as_int(d));
}

// A null string from libical gives an empty result; otherwise the returned buffer is released with
// free.
std::string FormatDuration(long seconds) {
    struct icaldurationtype d = icaldurationtype_from_int(static_cast<int>(seconds));
    char* text = icaldurationtype_as_ical_string_r(d);
    std::string out = text ? text : "";
    free(text);
    return out;
}

}  // namespace syncml::content
