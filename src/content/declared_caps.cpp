// The CTCap this side declares: the properties its readers and writers handle
// for each format, with the parameter values they map between versions.
#include <initializer_list>

#include "content/caps.h"

namespace syncml::content {
namespace {

// A TYPE parameter is added only when types are given, and its ValEnum lists them; a maxOccur of 0
// writes no limit.
PropertyCap Prop(std::string name, std::initializer_list<const char*> types = {}, int maxOccur = 0) {
    PropertyCap p{std::move(name), maxOccur, {}, {}};
    if (types.size()) {
        p.params.push_back({"TYPE", {}});
        for (const char* t : types) p.params.back().valEnum.emplace_back(t);
    }
    return p;
}

std::vector<PropertyCap> CardProps(bool v21) {
    std::vector<PropertyCap> props = {
        Prop("BEGIN"), Prop("END"), Prop("VERSION", {}, 1), Prop("N", {}, 1), Prop("FN", {}, 1),
        Prop("PHOTO"), Prop("BDAY", {}, 1),
        Prop("ADR", {"HOME", "WORK", "POSTAL", "PARCEL", "DOM", "INTL", "PREF"}),
        Prop("LABEL", {"HOME", "WORK", "POSTAL", "PARCEL", "DOM", "INTL", "PREF"}),
        Prop("TEL", {"HOME", "WORK", "CELL", "VOICE", "FAX", "PAGER", "MSG", "PREF", "CAR", "VIDEO", "ISDN"}),
        Prop("EMAIL", {"INTERNET", "HOME", "WORK", "PREF", "X400"}), Prop("TITLE"), Prop("ROLE"), Prop("ORG"),
        Prop("NOTE"), Prop("URL"), Prop("UID", {}, 1), Prop("REV", {}, 1), Prop("GEO", {}, 1), Prop("TZ", {}, 1),
        Prop("LOGO"), Prop("KEY"), Prop("SOUND")};
    // Indexes 0, 1 and 2 rely on the list starting with BEGIN, END and VERSION; reordering the
    // list would put these values on other properties.
    props.front().valEnum = {"VCARD"};
    props[1].valEnum = {"VCARD"};
    props[2].valEnum = {v21 ? "2.1" : "3.0"};
    // Properties for 3.0 only are appended after the common list, so the fixed indexes above are
    // not disturbed.
    if (!v21)
        for (const char* n : {"NICKNAME", "CATEGORIES", "CLASS", "PRODID"}) props.push_back(Prop(n));
    return props;
}

std::vector<PropertyCap> EventProps(bool v10) {
    std::vector<PropertyCap> props = {Prop("BEGIN"), Prop("END"), Prop("VERSION", {}, 1)};
    for (const char* n : {"UID", "SUMMARY", "DESCRIPTION", "LOCATION", "DTSTART", "DTEND", "DUE", "COMPLETED",
                          "RRULE", "EXDATE", "RDATE", "CATEGORIES", "CLASS", "STATUS", "PRIORITY", "TRANSP",
                          "ATTENDEE", "LAST-MODIFIED"})
        props.push_back(Prop(n));
    if (v10) {
        // BEGIN's ValEnum names the components that may be nested; the 1.0 list names neither
        // VALARM nor VTIMEZONE, because 1.0 alarms use AALARM and DALARM, each allowed once.
        props.front().valEnum = {"VCALENDAR", "VEVENT", "VTODO"};
        for (const char* n : {"TZ", "DAYLIGHT", "DCREATED"}) props.push_back(Prop(n));
        props.push_back(Prop("AALARM", {}, 1));
        props.push_back(Prop("DALARM", {}, 1));
    } else {
        props.front().valEnum = {"VCALENDAR", "VEVENT", "VTODO", "VALARM", "VTIMEZONE"};
        for (const char* n : {"PRODID", "RECURRENCE-ID", "CREATED", "DTSTAMP", "ORGANIZER", "ACTION", "TRIGGER",
                              "TZID", "TZOFFSETFROM", "TZOFFSETTO", "TZNAME", "SEQUENCE"})
            props.push_back(Prop(n));
    }
    // END copies BEGIN's list after both branches, so the two always name the same components.
    props[1].valEnum = props.front().valEnum;
    props[2].valEnum = {v10 ? "1.0" : "2.0"};
    return props;
}

// Only <, > and & are escaped, which is enough for character data; quotes appear only inside
// attributes, and none are written.
void Element(std::string& out, const char* name, std::string_view text) {
    out += "<";
    out += name;
    out += ">";
    for (char c : text) {  // character data escaped
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    out += "</";
    out += name;
    out += ">";
}

}  // namespace

std::vector<FormatCaps> DeclaredCaps() {
    return {{{"text/vcard", "3.0"}, CardProps(false)},
            {{"text/x-vcard", "2.1"}, CardProps(true)},
            {{"text/calendar", "2.0"}, EventProps(false)},
            {{"text/x-vcalendar", "1.0"}, EventProps(true)}};
}

// MaxOccur is written only when it is above 0, and a property's ValEnums come before its
// PropParams; since the result holds Property children, ParseDevInf reads it back with CtCap12.
std::string CtCapXml(const FormatCaps& caps) {
    std::string out = "<CTCap>";
    Element(out, "CTType", caps.format.type);
    Element(out, "VerCT", caps.format.version);
    for (const PropertyCap& p : caps.props) {
        out += "<Property>";
        Element(out, "PropName", p.name);
        if (p.maxOccur > 0) Element(out, "MaxOccur", std::to_string(p.maxOccur));
        for (const std::string& v : p.valEnum) Element(out, "ValEnum", v);
        for (const ParamCap& param : p.params) {
            out += "<PropParam>";
            Element(out, "ParamName", param.name);
            for (const std::string& v : param.valEnum) Element(out, "ValEnum", v);
            out += "</PropParam>";
        }
        out += "</Property>";
    }
    out += "</CTCap>";
    return out;
}

}  // namespace syncml::content
