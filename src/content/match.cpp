// Normalised keys of items for matching by field.
#include "content/match.h"

#include <algorithm>

#include "content/calendar_time.h"
#include "content/vcard.h"
#include "content/line_reader.h"

namespace syncml::content {
namespace {

// Bookkeeping fields that writers change on their own are left out of the key, so the key compares
// only content.
bool Ignored(std::string_view name) {
    static constexpr std::string_view kIgnored[] = {"PRODID", "REV",     "UID",     "DTSTAMP", "LAST-MODIFIED",
                                                    "CREATED", "VERSION", "SEQUENCE", "X-LIC-ERROR"};
    return std::find(std::begin(kIgnored), std::end(kIgnored), name) != std::end(kIgnored);
}

std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
    return std::string(s);
}

// TEL keeps only '+' and digits, so "+49 (30) 123-45" and "+493012345" match. EMAIL is lower-cased
// in ASCII.
std::string ValueKey(const Property& p, std::string v) {
    v = Trim(v);
    if (p.name == "TEL") std::erase_if(v, [](char c) { return !(c == '+' || (c >= '0' && c <= '9')); });
    if (p.name == "EMAIL") {
        for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return v;
}

// A calendar component with TZID times in UTC and dates marked by their length.
void TimesToUtc(Component& c, ZoneSet& zones) {
    for (Property& p : c.props) {
        // The TZID property of a VTIMEZONE names the zone and is not a time, so it is left alone.
        if (p.name == "TZID") continue;
        const Param* tz = p.FindParam("TZID");
        if (tz && !tz->values.empty()) {
            const std::string zone = tz->values[0];
            // A value the zone set cannot convert is kept as it stands.
            for (std::string& v : p.values) v = zones.ToUtc(v, zone).value_or(v);
            p.RemoveParam("TZID");
        }
        // VALUE=DATE and VALUE=DATE-TIME are removed because the value's length already tells the
        // two apart, and one writer may omit the parameter.
        if (const Param* value = p.FindParam("VALUE"); value && !value->values.empty() &&
                                                        (value->values[0] == "DATE-TIME" || value->values[0] == "DATE"))
            p.RemoveParam("VALUE");
    }
    for (Component& child : c.children) TimesToUtc(child, zones);
}

}  // namespace

std::string PropertyKey(const Property& p) {
    std::string key = p.name;
    std::vector<std::string> params;
    for (const Param& param : p.params) {
        // CHARSET is skipped because the reader has already turned every value into UTF-8.
        if (param.name == "CHARSET") continue;
        std::vector<std::string> values = param.values;
        // TYPE values are upper-cased, sorted and deduplicated: TYPE=work,HOME,HOME gives
        // "TYPE=HOME,WORK,".
        if (param.name == "TYPE") {
            for (std::string& v : values) v = Upper(v);
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
        }
        std::string text = param.name + "=";
        for (const std::string& v : values) text += v + ",";
        params.push_back(std::move(text));
    }
    std::sort(params.begin(), params.end());
    for (const std::string& s : params) key += ";" + s;
    std::vector<std::string> values;
    for (const std::string& v : p.values) values.push_back(ValueKey(p, v));
    while (!values.empty() && values.back().empty()) values.pop_back();
    // INTERVAL=1 is removed so a rule that spells out the default interval matches one that omits
    // it.
    if (p.name == "RRULE" || p.name == "EXRULE") std::erase(values, "INTERVAL=1");  // parts in any order
    if (IsListProperty(p.name) || p.name == "RRULE" || p.name == "EXRULE") std::sort(values.begin(), values.end());
    key += ":";
    // Control characters separate values and parts, so ordinary text in a value does not blur the
    // boundaries.
    for (const std::string& v : values) key += v + '\x1f';
    return key;
}

std::string ComponentKey(const Component& c) {
    std::vector<std::string> parts;
    for (const Property& p : c.props)
        if (!Ignored(p.name)) parts.push_back(PropertyKey(p));
    for (const Component& child : c.children)
        if (child.name != "VTIMEZONE") parts.push_back(ComponentKey(child));
    std::sort(parts.begin(), parts.end());
    std::string key = "BEGIN:" + c.name + "\x1e";
    for (const std::string& s : parts) key += s + '\x1e';
    return key + "END:" + c.name;
}

std::string MatchKey(const Component& item) {
    Component copy = item;
    if (copy.name == "VCARD") {
        // The shape a 3.0 writer gives it (FN and N completed), so that a
        // 2.1 card without FN matches its 3.0 copy.
        Error error;
        // The card is round-tripped through the 3.0 writer. If the result does not read back as
        // exactly one card, the unchanged copy is used.
        std::vector<Component> again = ReadCards(WriteCard(copy, "3.0"), error);
        if (again.size() == 1) copy = std::move(again.front());
    } else {
        // The zones are taken from the item's own VTIMEZONE definitions before any times are
        // rewritten.
        ZoneSet zones(item);
        TimesToUtc(copy, zones);
    }
    return ComponentKey(copy);
}

bool Same(const Component& a, const Component& b) { return MatchKey(a) == MatchKey(b); }

}  // namespace syncml::content
