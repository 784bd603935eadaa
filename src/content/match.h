// Matching by field: a normalised key of an item that two serialisations of
// the same contact or event share whatever their property and parameter
// order, folding, transfer encoding, charset, case of types, version-specific
// shape, and the bookkeeping fields PRODID, REV, UID, DTSTAMP, LAST-MODIFIED,
// CREATED, VERSION and SEQUENCE.
#pragma once
#include <string>

#include "content/component.h"

namespace syncml::content {

// The key of one property: name, parameters (sorted, TYPE values sorted),
// values (trailing empty components dropped, spaces trimmed). The group is
// left out: item1/item2 numbering differs between writers.
std::string PropertyKey(const Property& prop);
// The key of a component without its children's order mattering.
std::string ComponentKey(const Component& component);
// The matching key of a whole item (read by ReadCards or ReadCalendars).
std::string MatchKey(const Component& item);
bool Same(const Component& a, const Component& b);

}  // namespace syncml::content
