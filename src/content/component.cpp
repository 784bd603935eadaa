// Lookups and edits of the field model.
#include "content/component.h"

#include <algorithm>

namespace syncml::content {

// Only ASCII a-z change; bytes of multibyte UTF-8 are at or above 0x80 and pass through unchanged.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Case folding is ASCII only, and the sizes are checked first, so strings of different lengths are
// never equal.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The match is exact, so the name must already be upper case.
bool IsListProperty(std::string_view name) {
    return name == "CATEGORIES" || name == "NICKNAME" || name == "RESOURCES" || name == "EXDATE" || name == "RDATE";
}

bool IsTextProperty(std::string_view name) {
    static constexpr std::string_view kText[] = {
        "FN", "N", "ADR", "ORG", "NOTE", "TITLE", "ROLE", "NICKNAME", "CATEGORIES", "LABEL", "SUMMARY",
        "DESCRIPTION", "LOCATION", "COMMENT", "CONTACT", "RESOURCES", "SORT-STRING", "X-ABLABEL",
        "X-ABADR", "X-PHONETIC-FIRST-NAME", "X-PHONETIC-LAST-NAME", "TZNAME"};
    // Linear search over a fixed table; lower-case names are not found.
    return std::find(std::begin(kText), std::end(kText), name) != std::end(kText);
}

const Param* Property::FindParam(std::string_view n) const {
    for (const Param& p : params)
        if (p.name == n) return &p;
    return nullptr;
}

// The pointer points into params and becomes invalid once params grows or is erased from.
Param* Property::FindParam(std::string_view n) {
    for (Param& p : params)
        if (p.name == n) return &p;
    return nullptr;
}

bool Property::HasType(std::string_view type) const {
    const Param* p = FindParam("TYPE");
    return p && std::find(p->values.begin(), p->values.end(), type) != p->values.end();
}

void Property::AddType(std::string_view type) {
    // When no TYPE exists, it is appended first and p is taken only after the push_back, so it
    // points to the new element; a value already present (compared case-sensitively) is not added
    // twice.
    Param* p = FindParam("TYPE");
    if (!p) {
        params.push_back({"TYPE", {}});
        p = &params.back();
    }
    if (std::find(p->values.begin(), p->values.end(), type) == p->values.end()) p->values.emplace_back(type);
}

void Property::SetParam(std::string_view n, std::string value) {
    // Every earlier parameter of that name is removed first, so exactly one remains, now at the
    // end of the list.
    RemoveParam(n);
    params.push_back({std::string(n), {std::move(value)}});
}

void Property::RemoveParam(std::string_view n) {
    std::erase_if(params, [&](const Param& p) { return p.name == n; });
}

const std::string& Property::Value() const {
    // The static empty string keeps the returned reference valid when there are no values.
    static const std::string kEmpty;
    return values.empty() ? kEmpty : values.front();
}

// For example {"Doe", "John"} with ';' gives "Doe;John"; no values give "".
std::string Property::Joined(char separator) const {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += separator;
        out += values[i];
    }
    return out;
}

const Property* Component::Find(std::string_view n) const {
    for (const Property& p : props)
        if (p.name == n) return &p;
    return nullptr;
}

Property* Component::Find(std::string_view n) {
    for (Property& p : props)
        if (p.name == n) return &p;
    return nullptr;
}

// Returns "" both when the property is absent and when its first value is empty.
std::string Component::Get(std::string_view n) const {
    const Property* p = Find(n);
    return p ? p->Value() : std::string();
}

// The first match keeps its position and group, while its values and parameters are replaced;
// later duplicates are erased: TEL a, EMAIL, TEL b with Set("TEL", "x") becomes TEL x, EMAIL. The
// return comes right after the erase, so the iterator is not used again.
void Component::Set(std::string_view n, std::string value) {
    for (auto it = props.begin(); it != props.end(); ++it) {
        if (it->name != n) continue;
        it->values = {std::move(value)};
        it->params.clear();
        props.erase(std::remove_if(it + 1, props.end(), [&](const Property& p) { return p.name == n; }),
                    props.end());
        return;
    }
    // When nothing matches, the property is appended with an empty group and no parameters.
    props.push_back({{}, std::string(n), {}, {std::move(value)}});
}

void Component::Remove(std::string_view n) {
    std::erase_if(props, [&](const Property& p) { return p.name == n; });
}

std::size_t Component::Count(std::string_view n) const {
    return static_cast<std::size_t>(
        std::count_if(props.begin(), props.end(), [&](const Property& p) { return p.name == n; }));
}

}  // namespace syncml::content
