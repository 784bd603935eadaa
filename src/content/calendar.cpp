// Reading, splitting and writing calendar objects.
#include "content/calendar.h"

#include <algorithm>

#include "content/line_reader.h"
#include "content/line_writer.h"
#include "content/vcalendar.h"

namespace syncml::content {
namespace {

// Walks depth-first over the properties of c and then its children, adding each TZID parameter
// value once, in first-seen order; a repeated value is found by the linear search and skipped.
void CollectTzids(const Component& c, std::vector<std::string>& out) {
    for (const Property& p : c.props)
        if (const Param* tz = p.FindParam("TZID"))
            for (const std::string& v : tz->values)
                if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    for (const Component& child : c.children) CollectTzids(child, out);
}

}  // namespace

std::vector<Component> SplitCalendar(const Component& calendar) {
    std::vector<Component> items;
    std::vector<std::string> uids;
    for (const Component& c : calendar.children) {
        if (c.name == "VTIMEZONE") continue;
        std::string uid = c.Get("UID");
        // An empty UID never matches, so each component without one starts its own item; the empty
        // string is still pushed to keep the indices aligned.
        auto it = uid.empty() ? uids.end() : std::find(uids.begin(), uids.end(), uid);
        if (it == uids.end()) {
            uids.push_back(uid);
            // Each new item copies the calendar's name and properties but none of its children.
            items.push_back(Component{calendar.name, calendar.props, {}});
            it = uids.end() - 1;
        }
        items[static_cast<std::size_t>(it - uids.begin())].children.push_back(c);
    }
    // Only VTIMEZONEs whose TZID some property in the item refers to are prepended, in the
    // calendar's order; a referenced zone the calendar lacks is simply absent.
    for (Component& item : items) {
        std::vector<std::string> tzids;
        CollectTzids(item, tzids);
        std::vector<Component> zones;
        for (const Component& c : calendar.children)
            if (c.name == "VTIMEZONE" && std::find(tzids.begin(), tzids.end(), c.Get("TZID")) != tzids.end())
                zones.push_back(c);
        item.children.insert(item.children.begin(), zones.begin(), zones.end());
    }
    return items;
}

std::vector<Component> CalendarItems(const Component& vcalendar) {
    return SplitCalendar(vcalendar.Get("VERSION") == "1.0" ? FromVCal10(vcalendar) : vcalendar);
}

std::vector<Component> ReadCalendars(std::string_view text, Error& error) {
    ReadResult r = ReadObjects(text);
    error = r.error;
    std::vector<Component> items;
    for (const Component& c : r.objects)
        if (c.name == "VCALENDAR")
            for (Component& item : CalendarItems(c)) items.push_back(std::move(item));
    if (items.empty() && error.ok()) error = Error(ErrorCode::kMalformed, "no event or todo in the text", 0);
    return items;
}

std::string WriteCalendar(const Component& calendar, std::string_view version) {
    WriteOptions options;
    if (version == "1.0") {
        options.dialect = Dialect::k21;
        return WriteObject(ToVCal10(calendar), options);
    }
    Component out = calendar;
    out.Remove("VERSION");
    // VERSION is removed and reinserted first, and a missing PRODID goes right after it at index
    // 1.
    out.props.insert(out.props.begin(), Property{{}, "VERSION", {}, {"2.0"}});
    if (!out.Find("PRODID")) out.props.insert(out.props.begin() + 1, Property{{}, "PRODID", {}, {"-//SyncML//content//EN"}});
    return WriteObject(out, options);
}

}  // namespace syncml::content
