// Conversion of items to a peer's format and capabilities, and to the PC's form.
#include "content/convert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "content/calendar.h"
#include "content/line_reader.h"
#include "content/line_writer.h"
#include "content/vcalendar.h"
#include "content/vcard.h"

namespace syncml::content {
namespace {

// VERSION is always kept, whatever the CTCap lists; a card also keeps N unless it is 4.0 and FN
// unless it is 2.1, so a 2.1 card whose peer lists neither keeps N and drops FN.
bool Required(const Component& c, const std::string& name, std::string_view version) {
    if (name == "VERSION") return true;
    if (c.name != "VCARD") return false;
    return (name == "N" && version != "4.0") || (name == "FN" && version != "2.1");
}

// The properties are rebuilt in their original order into kept; each dropped name is noted in
// aside once, and aside may be null.
void ApplyCaps(Component& c, const FormatCaps& caps, std::string_view version, std::vector<std::string>* aside) {
    const auto note = [&](const std::string& what) {
        if (aside && std::find(aside->begin(), aside->end(), what) == aside->end()) aside->push_back(what);
    };
    std::vector<Property> kept;
    for (Property& p : c.props) {
        const PropertyCap* cap = caps.Find(p.name);
        if (!cap && !Required(c, p.name, version)) {
            note(p.name);
            continue;
        }
        // The count is of same-name properties already kept, so with MaxOccur 1 the first TEL is
        // kept and every later TEL is dropped and noted as "TEL".
        if (cap && cap->maxOccur > 0) {
            const auto held = std::count_if(kept.begin(), kept.end(), [&](const Property& k) { return k.name == p.name; });
            if (held >= cap->maxOccur) {
                note(p.name);
                continue;
            }
        }
        const ParamCap* types = cap ? cap->FindParam("TYPE") : nullptr;
        // TYPE values the peer's ValEnum does not list are removed by exact match: TYPE=CELL,VIDEO
        // against {CELL, HOME} leaves CELL and notes "TEL;TYPE"; a TYPE left with no values is
        // removed entirely, and an empty ValEnum keeps all values.
        if (Param* type = p.FindParam("TYPE"); type && types && !types->valEnum.empty()) {
            const auto before = type->values.size();
            std::erase_if(type->values, [&](const std::string& v) {
                return std::find(types->valEnum.begin(), types->valEnum.end(), v) == types->valEnum.end();
            });
            if (type->values.size() != before) note(p.name + ";TYPE");
            if (type->values.empty()) p.RemoveParam("TYPE");
        }
        kept.push_back(std::move(p));
    }
    c.props = std::move(kept);
    // Child components are filtered by the ValEnum of BEGIN; when BEGIN is not listed or has no
    // ValEnum, every child stays.
    const PropertyCap* begin = caps.Find("BEGIN");
    std::erase_if(c.children, [&](const Component& child) {
        const bool known = !begin || begin->valEnum.empty() ||
                           std::find(begin->valEnum.begin(), begin->valEnum.end(), child.name) != begin->valEnum.end();
        if (!known) note(child.name);
        return !known;
    });
    // The kept children are shaped with the same caps, except VTIMEZONE, whose properties are left
    // whole.
    for (Component& child : c.children)
        if (child.name != "VTIMEZONE") ApplyCaps(child, caps, version, aside);
}

}  // namespace

Kind KindOf(const Component& item) { return item.name == "VCARD" ? Kind::kContact : Kind::kCalendar; }

Format PcFormat(Kind kind) {
    return kind == Kind::kContact ? Format{"text/vcard", "3.0"} : Format{"text/calendar", "2.0"};
}

// The type is matched without regard to case and the version exactly.
bool CanWrite(const Format& f, Kind kind) {
    if (kind == Kind::kContact)
        return (EqualsNoCase(f.type, "text/x-vcard") && f.version == "2.1") ||
               (EqualsNoCase(f.type, "text/vcard") && (f.version == "3.0" || f.version == "4.0"));
    return (EqualsNoCase(f.type, "text/x-vcalendar") && f.version == "1.0") ||
           (EqualsNoCase(f.type, "text/calendar") && f.version == "2.0");
}

// The Rx-Pref is tried first, then each Rx in order; with no datastore, or when none is writable,
// the PC's format stays, and caps may then be null.
Target ChooseTarget(const DatastoreCaps* ds, Kind kind) {
    Target t{PcFormat(kind), nullptr};
    if (!ds) return t;
    std::vector<Format> offered{ds->rxPref};
    offered.insert(offered.end(), ds->rx.begin(), ds->rx.end());
    for (const Format& f : offered) {
        if (!CanWrite(f, kind)) continue;
        t.format = f;
        break;
    }
    t.caps = ds->CapsFor(t.format);
    return t;
}

Component ShapeFor(const Component& item, const Target& target, std::vector<std::string>* keptAside) {
    const std::string& version = target.format.version;
    Component shaped = version == "1.0" ? ToVCal10(item) : item;
    // The names are taken from the original item, one entry per VTIMEZONE child or child with a
    // RECURRENCE-ID, and are listed before any names the CTCap filtering adds.
    if (version == "1.0" && keptAside) {
        for (const Component& c : item.children)
            if (c.name == "VTIMEZONE" || c.Find("RECURRENCE-ID")) keptAside->push_back(c.name);
    }
    // A CTCap with no properties says nothing, so no filtering is done.
    if (target.caps && !target.caps->props.empty()) ApplyCaps(shaped, *target.caps, version, keptAside);
    return shaped;
}

Converted ToPeer(const Component& item, const Target& target) {
    Converted out;
    out.format = target.format;
    const Component shaped = ShapeFor(item, target, &out.keptAside);
    // The writer is chosen by the item's own name and the target version, not by Kind.
    if (item.name == "VCARD") {
        out.text = WriteCard(shaped, target.format.version);
    } else if (target.format.version == "1.0") {
        WriteOptions options;
        options.dialect = Dialect::k21;
        out.text = WriteObject(shaped, options);
    } else {
        out.text = WriteCalendar(shaped, "2.0");
    }
    return out;
}

std::vector<Component> ReadItems(std::string_view text, Error& error) {
    ReadResult r = ReadObjects(text);
    // The reader's error is passed on even when some objects were read; objects that are neither
    // VCARD nor VCALENDAR are skipped.
    error = r.error;
    std::vector<Component> items;
    for (Component& c : r.objects) {
        if (c.name == "VCARD") {
            NormalizeCard(c);
            items.push_back(std::move(c));
        } else if (c.name == "VCALENDAR") {
            for (Component& item : CalendarItems(c)) items.push_back(std::move(item));
        }
    }
    // Empty input without a read error is still reported as malformed.
    if (items.empty() && error.ok()) error = Error(ErrorCode::kMalformed, "no card, event or todo in the text", 0);
    return items;
}

// The result depends only on seed; the fixed '4' and the 0x8000 | 14-bit field set the version and
// variant positions of the UUID text, and the 36 characters plus NUL fit in buf.
std::string MakeUid(std::string_view seed) {
    // Two FNV-1a lanes of different bases give 128 bits, written as a UUID.
    std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
    for (char c : seed) {
        a = (a ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        b = (b ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL + 0x9e3779b97f4a7c15ULL;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                  static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

// The item is taken by value, so adding a UID never changes the caller's copy.
std::string ToPcText(Component item, std::string_view uidSeed) {
    if (item.name == "VCARD") {
        if (item.Get("UID").empty()) item.Set("UID", MakeUid(uidSeed));
        // A 4.0 card stays 4.0; any other VERSION, or none, is written as 3.0.
        const std::string version = item.Get("VERSION") == "4.0" ? "4.0" : "3.0";
        return WriteCard(item, version);
    }
    for (Component& c : item.children)
        if ((c.name == "VEVENT" || c.name == "VTODO") && c.Get("UID").empty()) c.Set("UID", MakeUid(uidSeed));
    return WriteCalendar(item, "2.0");
}

}  // namespace syncml::content
