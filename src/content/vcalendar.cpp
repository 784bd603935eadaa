// Conversion of calendar objects between vCalendar 1.0 and iCalendar 2.0.
#include "content/vcalendar.h"

#include <algorithm>

#include "content/calendar_time.h"
#include "content/recurrence.h"

namespace syncml::content {
namespace {

// Properties whose values are times, moved between the 1.0 local zone and UTC and given the date
// rules below.
constexpr std::string_view kTimeProps[] = {"DTSTART", "DTEND", "DUE", "COMPLETED", "EXDATE", "RDATE",
                                           "RECURRENCE-ID", "LAST-MODIFIED", "CREATED", "DTSTAMP"};

bool IsTimeProp(std::string_view name) {
    for (std::string_view t : kTimeProps)
        if (t == name) return true;
    return false;
}

struct Mapping {
    std::string_view v10, v20;
};
constexpr Mapping kStatus[] = {{"NEEDS ACTION", "NEEDS-ACTION"}, {"DECLINED", "CANCELLED"},
                               {"ACCEPTED", "CONFIRMED"}, {"SENT", "TENTATIVE"}};

// Matching ignores case, and a value with no mapping passes through unchanged in both directions.
std::string MapValue(const std::string& value, bool to20) {
    const std::string up = Upper(value);
    for (const Mapping& m : kStatus)
        if (up == (to20 ? m.v10 : m.v20)) return std::string(to20 ? m.v20 : m.v10);
    return value;
}

// 1.0 phones keep three priorities (1 high, 2 normal, 3 low); 2.0 has 1..9.
std::string PriorityTo20(const std::string& v) { return v == "2" ? "5" : v == "3" ? "9" : v; }
// Maps 1..4 to 1, 5 to 2 and 6..9 to 3, so 2 → 5 → 2 and 3 → 9 → 3 survive a round trip; other
// text passes through.
std::string PriorityTo10(const std::string& v) {
    if (v.size() != 1 || v[0] < '1' || v[0] > '9') return v;
    return v[0] <= '4' ? "1" : v[0] == '5' ? "2" : "3";
}

// A span of whole local days written as 1.0 times: T000000 to T235900/T235959
// of the last day, or T000000 to T000000 of the day after.
bool AllDaySpan(const std::string& start, const std::string& end, std::string& lastDayExclusive) {
    // Both values must be at least "YYYYMMDDTHHMMSS" long, and the start must fall on local
    // midnight.
    if (start.size() < 15 || end.size() < 15 || start.substr(8, 7) != "T000000") return false;
    if (IsUtc(start) != IsUtc(end)) return false;
    const std::string endTime = end.substr(8, 7);
    // Trace: 20260301T000000 to 20260303T235900 gives the exclusive end 20260304, as does an end
    // of 20260304T000000; an end of midnight on the start day is rejected.
    if (endTime == "T235900" || endTime == "T235959") lastDayExclusive = AddDays(end.substr(0, 8), 1);
    else if (endTime == "T000000" && end.substr(0, 8) > start.substr(0, 8)) lastDayExclusive = end.substr(0, 8);
    else return false;
    return true;
}

// Phones write an AALARM and a DALARM of one time for one alarm that rings
// and shows: that is one DISPLAY alarm.
void AlarmsFrom10(Component& event, const std::string& start, const Zone10& zone) {
    std::vector<Component> alarms;
    std::vector<std::string> seen;
    // DALARM is scanned first, so when it shares a time with an AALARM the alarm becomes DISPLAY
    // and the AALARM is dropped as a duplicate.
    for (const char* kind : {"DALARM", "PALARM", "MALARM", "AALARM"}) {
        for (const Property& p : event.props) {
            if (p.name != kind || p.Value().empty()) continue;
            const std::string run = zone.ToUtc(p.Value());
            // Duplicates are found by their UTC time, so the same instant written in two forms
            // counts once.
            if (std::find(seen.begin(), seen.end(), run) != seen.end()) continue;
            seen.push_back(run);
            const bool audio = p.name == "AALARM";
            Component alarm{"VALARM", {}, {}};
            alarm.props.push_back({{}, "ACTION", {}, {audio ? "AUDIO" : "DISPLAY"}});
            auto before = start.empty() ? std::nullopt : SecondsBetween(start, run);
            // A relative trigger is used only when the offset can be computed and both times are
            // UTC or both local; otherwise the absolute time is kept.
            if (before && IsUtc(start) == IsUtc(run)) {
                alarm.props.push_back({{}, "TRIGGER", {}, {FormatDuration(*before)}});
            } else {
                alarm.props.push_back({{}, "TRIGGER", {{"VALUE", {"DATE-TIME"}}}, {run}});
            }
            // A display alarm's text is its fourth value; when there is none, the event's SUMMARY
            // stands in.
            const std::string text = p.values.size() >= 4 ? p.values[3] : std::string();
            if (!audio) alarm.props.push_back({{}, "DESCRIPTION", {}, {text.empty() ? event.Get("SUMMARY") : text}});
            alarms.push_back(std::move(alarm));
        }
    }
    // Every 1.0 alarm property is removed, including the duplicates skipped above.
    std::erase_if(event.props, [](const Property& p) {
        return p.name == "AALARM" || p.name == "DALARM" || p.name == "PALARM" || p.name == "MALARM";
    });
    for (Component& a : alarms) event.children.push_back(std::move(a));
}

void EventFrom10(Component& event, const Zone10& zone) {
    std::string lastDay;
    const Property* start = event.Find("DTSTART");
    const Property* end = event.Find(event.name == "VTODO" ? "DUE" : "DTEND");
    // This runs before the zone loop, so the new date values carry VALUE=DATE and are not moved to
    // UTC there.
    if (start && end && AllDaySpan(start->Value(), end->Value(), lastDay)) {
        const std::string day = start->Value().substr(0, 8);
        event.Set("DTSTART", day);
        event.Find("DTSTART")->SetParam("VALUE", "DATE");
        event.Set(event.name == "VTODO" ? "DUE" : "DTEND", lastDay);
        event.Find(event.name == "VTODO" ? "DUE" : "DTEND")->SetParam("VALUE", "DATE");
    }
    // A todo due at local midnight is due on that day: phones keep due dates so.
    if (Property* due = event.Find("DUE"); event.name == "VTODO" && due && !due->FindParam("VALUE") &&
                                           due->Value().size() == 15 && due->Value().substr(8) == "T000000") {
        // Only a bare local value of fifteen characters qualifies; a UTC "…T000000Z" is sixteen
        // characters and stays a time.
        due->values = {due->Value().substr(0, 8)};
        due->SetParam("VALUE", "DATE");
    }
    for (Property& p : event.props) {
        if (p.name == "DCREATED") p.name = "CREATED";
        // Values that already carry a VALUE parameter, such as the dates set above, are skipped.
        if (IsTimeProp(p.name) && !p.FindParam("VALUE"))
            for (std::string& v : p.values) v = zone.ToUtc(v);
        if (p.name == "STATUS") p.values = {MapValue(p.Value(), true)};
        if (p.name == "PRIORITY") p.values = {PriorityTo20(p.Value())};
        if (p.name == "RRULE" || p.name == "EXRULE") {
            if (auto rule = RecurrenceFrom10(p.Joined(' '))) {
                p.values.clear();  // one value per part, as the 2.0 reader gives them
                // Splits "FREQ=WEEKLY;INTERVAL=1" into "FREQ=WEEKLY" and "INTERVAL=1"; the loop
                // stops once start passes the end of the string.
                for (std::size_t start = 0, end; start <= rule->size(); start = end + 1) {
                    end = std::min(rule->find(';', start), rule->size());
                    p.values.push_back(rule->substr(start, end - start));
                }
            }
            else p.name = "X-VCAL-" + p.name;  // kept as it came
        }
    }
    // Runs last, so relative triggers are measured from DTSTART after it has been moved to UTC or
    // made a date.
    AlarmsFrom10(event, event.Get("DTSTART"), zone);
}

// The UTC form of a 2.0 time property (dates and floating times unchanged).
std::string TimeTo10(const Property& p, const std::string& value, ZoneSet& zones) {
    const Param* tzid = p.FindParam("TZID");
    // A value without TZID (floating or already UTC) and a date both come back unchanged, as does
    // a time whose zone cannot be resolved.
    if (!tzid || tzid->values.empty() || IsDateOnly(value)) return value;
    return zones.ToUtc(value, tzid->values[0]).value_or(value);
}

void AlarmsTo10(Component& event, const std::string& startUtc) {
    bool display = false, audio = false;
    for (const Component& alarm : event.children) {
        if (alarm.name != "VALARM") continue;
        const bool isAudio = alarm.Get("ACTION") == "AUDIO";
        // Only the first alarm of each kind with a usable trigger is written; later ones are
        // dropped.
        if ((isAudio && audio) || (!isAudio && display)) continue;  // 1.0 holds one of each
        const Property* trigger = alarm.Find("TRIGGER");
        if (!trigger) continue;
        std::string run;
        if (const Param* v = trigger->FindParam("VALUE"); v && !v->values.empty() && v->values[0] == "DATE-TIME") {
            run = trigger->Value();
        } else if (auto offset = ParseDuration(trigger->Value()); offset && !startUtc.empty()) {
            // A date-only start counts from local midnight: a start of 20260301 with -PT15M rings
            // at 15 minutes before 20260301T000000.
            run = AddSeconds(startUtc.size() == 8 ? startUtc + "T000000" : startUtc, *offset);
        }
        if (run.empty()) continue;
        (isAudio ? audio : display) = true;
        // The text goes in the fourth value slot, where AlarmsFrom10 reads it.
        event.props.push_back({{}, isAudio ? "AALARM" : "DALARM", {}, {run, "", "", isAudio ? "" : alarm.Get("DESCRIPTION")}});
    }
    // A display alarm alone also rings: phones sound only their AALARM.
    if (display && !audio) {
        // A DALARM exists here because display became true only after one was pushed; the copy
        // keeps its time but has no text.
        Property ring = *event.Find("DALARM");
        ring.name = "AALARM";
        ring.values = {ring.Value(), "", "", ""};
        event.props.push_back(std::move(ring));
    }
    // All VALARM children are removed, including those that were skipped.
    std::erase_if(event.children, [](const Component& c) { return c.name == "VALARM"; });
}

void EventTo10(Component& event, ZoneSet& zones) {
    Property* start = event.Find("DTSTART");
    Property* end = event.Find(event.name == "VTODO" ? "DUE" : "DTEND");
    if (start && IsDateOnly(start->Value())) {  // all day: local day span
        // A 2.0 date end is exclusive, so DTSTART 20260301 with DTEND 20260304 ends at
        // 20260303T235900, which AllDaySpan turns back into 20260304; with no end date the event
        // covers its start day only.
        const std::string last = end && IsDateOnly(end->Value()) ? AddDays(end->Value(), -1) : start->Value();
        start->values = {start->Value() + "T000000"};
        start->RemoveParam("VALUE");
        if (end) {
            end->values = {last + "T235900"};
            end->RemoveParam("VALUE");
        } else {
            event.props.push_back({{}, event.name == "VTODO" ? "DUE" : "DTEND", {}, {last + "T235900"}});
        }
    }
    for (Property& p : event.props) {
        if (p.name == "CREATED") p.name = "DCREATED";
        // Dates left after the all-day step, such as EXDATE lists, become local midnight, since
        // 1.0 has no date values.
        if (IsTimeProp(p.name) && IsDateOnly(p.Value())) {  // 1.0 has no dates: local midnight
            for (std::string& v : p.values) v += IsDateOnly(v) ? "T000000" : "";
            p.RemoveParam("VALUE");
        }
        if (IsTimeProp(p.name)) {
            for (std::string& v : p.values) v = TimeTo10(p, v, zones);
            p.RemoveParam("TZID");
            // For EXDATE and RDATE the VALUE parameter is also removed after conversion.
            if (p.name == "EXDATE" || p.name == "RDATE") p.RemoveParam("VALUE");
        }
        if (p.name == "STATUS") p.values = {MapValue(p.Value(), false)};
        if (p.name == "PRIORITY") p.values = {PriorityTo10(p.Value())};
        if (p.name == "RRULE") {
            if (auto rule = RecurrenceTo10(p.Joined(';'))) p.values = {*rule};
            else p.name.clear();  // no 1.0 form: left out
        }
    }
    // A cleared name marks a rule with no 1.0 form; it is removed here together with DTSTAMP.
    std::erase_if(event.props, [](const Property& p) { return p.name.empty() || p.name == "DTSTAMP"; });
    // Alarm times are computed from DTSTART in its final 1.0 form.
    AlarmsTo10(event, event.Get("DTSTART"));
}

}  // namespace

Component FromVCal10(const Component& vcal) {
    Component out = vcal;
    // The zone is read from the input before TZ and DAYLIGHT are removed from the copy.
    const Zone10 zone = Zone10::FromCalendar(vcal);
    out.Remove("TZ");
    out.Remove("DAYLIGHT");
    out.Remove("VERSION");
    out.props.insert(out.props.begin(), Property{{}, "VERSION", {}, {"2.0"}});
    for (Component& c : out.children)
        if (c.name == "VEVENT" || c.name == "VTODO") EventFrom10(c, zone);
    return out;
}

Component ToVCal10(const Component& ical) {
    ZoneSet zones(ical);
    Component out{ical.name, {}, {}};
    out.props.push_back({{}, "VERSION", {}, {"1.0"}});
    for (const Property& p : ical.props)
        if (p.name != "VERSION" && p.name != "CALSCALE" && p.name != "METHOD") out.props.push_back(p);
    std::vector<std::pair<std::string, std::string>> moved;  // (UID, original time in UTC)
    for (const Component& c : ical.children) {
        // Other children are left out, so VTIMEZONE blocks do not reach the output.
        if (c.name != "VEVENT" && c.name != "VTODO") continue;  // VTIMEZONE: times go out in UTC
        if (const Property* rid = c.Find("RECURRENCE-ID")) {
            // The exception's original time is stored in UTC so it matches the master's converted
            // times.
            moved.emplace_back(c.Get("UID"), TimeTo10(*rid, rid->Value(), zones));
            continue;
        }
        Component event = c;
        EventTo10(event, zones);
        out.children.push_back(std::move(event));
    }
    // This runs after every event is converted, so a master listed after its exception still gets
    // the EXDATE; a master whose RRULE was dropped has none and gets no EXDATE.
    for (auto& [uid, when] : moved)
        for (Component& event : out.children)
            if (event.Get("UID") == uid && event.Find("RRULE")) event.props.push_back({{}, "EXDATE", {}, {when}});
    return out;
}

}  // namespace syncml::content
