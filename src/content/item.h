// The content layer as the host calls it, one item (or one file) of bytes at
// a time: a file split into items in the PC's form, an item converted for a
// peer by its device information, a peer's item turned into the PC's form
// (merged into the PC's copy when there is one), and equality by field.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "content/caps.h"
#include "platform/error.h"

namespace syncml::content {

struct FileItems {
    std::vector<std::string> items;  // each in the PC's form, each with a UID
    std::vector<std::string> names;  // FN of a card, SUMMARY of an event (may be empty), per item
    Error error;                     // set when the file ends inside an item or holds none
};
// uidSeed makes the UIDs of items that have none (item i gets seed + "#" + i).
FileItems SplitFile(std::string_view bytes, std::string_view uidSeed);

struct PeerItem {
    std::string text;
    Format format;                       // the content type and version to label it with
    std::vector<std::string> keptAside;  // what the peer's format or CTCap does not take
    Error error;
};
// pcBytes: one item as the PC keeps it; peer: the datastore's capabilities
// (null when the peer sent no device information: the PC's form goes).
PeerItem ItemToPeer(std::string_view pcBytes, const DatastoreCaps* peer);

struct PcItem {
    std::string text;  // the PC's form
    Error error;
};
// phoneBytes: an item as the peer sent it; pcCopy: the PC's copy of the same
// item, or null for a new one (a UID is then made from uidSeed unless the item has one).
PcItem ItemToPc(std::string_view phoneBytes, const std::string* pcCopy, const DatastoreCaps* peer,
                std::string_view uidSeed);

// The same item by field (see match.h); false when either does not read.
bool SameItem(std::string_view a, std::string_view b);

}  // namespace syncml::content
