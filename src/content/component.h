// The field model of contacts and calendar objects: a component (VCARD,
// VCALENDAR, VEVENT, VTODO, VALARM, VTIMEZONE, ...) holds properties and
// child components; a property has a group, a name, parameters and values.
// Values are held decoded (no transfer encoding, no escaping, UTF-8); the
// readers and writers of each format add and remove those on the wire.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace syncml::content {

struct Param {
    std::string name;                 // upper case
    std::vector<std::string> values;  // TYPE values upper case; others as they came
};

struct Property {
    std::string group;  // "item1" of "item1.EMAIL", as it came
    std::string name;   // upper case
    std::vector<Param> params;
    // Structured values (N, ADR, ORG, RRULE-less text...) hold one entry per
    // ';' component; list values (CATEGORIES, NICKNAME) one per item.
    std::vector<std::string> values;

    const Param* FindParam(std::string_view name) const;
    Param* FindParam(std::string_view name);
    bool HasType(std::string_view type) const;  // TYPE holds type (upper case)
    void AddType(std::string_view type);
    void SetParam(std::string_view name, std::string value);  // replaces
    void RemoveParam(std::string_view name);
    const std::string& Value() const;  // the first value ("" when none)
    std::string Joined(char separator = ';') const;
};

struct Component {
    std::string name;  // upper case
    std::vector<Property> props;
    std::vector<Component> children;

    const Property* Find(std::string_view name) const;
    Property* Find(std::string_view name);
    std::string Get(std::string_view name) const;  // first value of the first such property
    void Set(std::string_view name, std::string value);  // replaces every such property by one
    void Remove(std::string_view name);
    std::size_t Count(std::string_view name) const;
};

// Upper-case ASCII copy.
std::string Upper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Properties whose value is a list of items (comma-separated in 3.0/4.0/2.0, ";" in 2.1/1.0).
bool IsListProperty(std::string_view name);
// Properties whose values are text (escaped as text on the wire).
bool IsTextProperty(std::string_view name);

}  // namespace syncml::content
