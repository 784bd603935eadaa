// Merge by field. A phone's update is merged into the PC's copy: the fields
// the phone changed replace the PC's, what the phone cannot hold (by its
// format, its CTCap, its limits such as one alarm) or never received is
// kept from the PC's copy. A field counts as unchanged when the phone sends
// it as the PC's copy looks after a trip through the phone's format.
#pragma once
#include <string>
#include <vector>

#include "content/component.h"
#include "content/convert.h"

namespace syncml::content {

// pc: the PC's item; phone: the phone's update as read; target: the format and
// CTCap the phone was sent (ChooseTarget). Returns the merged item in PC shape.
Component Merge(const Component& pc, const Component& phone, const Target& target);

struct ThreeWay {
    Component merged;                    // every field changed on one side only, taken from that side
    std::vector<std::string> conflicts;  // fields changed differently on both sides (merged keeps the PC's)
};
// base: the item as both sides last agreed; pc and phone: each side's version now.
ThreeWay Merge3(const Component& base, const Component& pc, const Component& phone);

}  // namespace syncml::content
