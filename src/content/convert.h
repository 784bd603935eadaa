// Conversion of an item to what a peer takes (its preferred format, the
// properties and counts of its CTCap) and to the PC's form (vCard 3.0 or the
// card's own 3.0/4.0, iCalendar 2.0, always with a UID).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "content/caps.h"
#include "content/component.h"

namespace syncml::content {

enum class Kind { kContact, kCalendar };

Kind KindOf(const Component& item);  // VCARD: contact, else calendar
Format PcFormat(Kind kind);          // text/vcard 3.0, text/calendar 2.0
bool CanWrite(const Format& format, Kind kind);

// What to send to a datastore: its Rx-Pref when this side writes it, else the
// first Rx it writes, else the PC's form; with the peer's CTCap of that format.
struct Target {
    Format format;
    const FormatCaps* caps = nullptr;  // owned by the DatastoreCaps given; null: no CTCap
};
Target ChooseTarget(const DatastoreCaps* datastore, Kind kind);

struct Converted {
    std::string text;
    Format format;
    std::vector<std::string> keptAside;  // names of what the target could not take
};

// The item shaped for the target (before writing): 1.0 conversion, then the
// properties, parameter values and counts the CTCap does not list left out.
Component ShapeFor(const Component& item, const Target& target, std::vector<std::string>* keptAside);
Converted ToPeer(const Component& item, const Target& target);

// Reads the cards and calendar items of a text of any handled format, in order
// (errors as ReadCards).
std::vector<Component> ReadItems(std::string_view text, Error& error);

// A UID made from seed: the same seed gives the same UID (so it is made once
// and kept by whoever stores the item).
std::string MakeUid(std::string_view seed);
// The item in the PC's form; a UID made from seed when it has none.
std::string ToPcText(Component item, std::string_view uidSeed);

}  // namespace syncml::content
