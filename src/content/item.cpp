// The per-item entry points of the content layer.
#include "content/item.h"

#include "content/convert.h"
#include "content/match.h"
#include "content/merge.h"

namespace syncml::content {
namespace {

// Gets the name listed for an item. For a VCARD this is its FN. Otherwise it is the SUMMARY of the
// first VEVENT or VTODO child that has no RECURRENCE-ID, so an exception instance never names the
// series. The name is empty when neither exists.
std::string NameOf(const Component& item) {
    if (item.name == "VCARD") return item.Get("FN");
    for (const Component& c : item.children)
        if ((c.name == "VEVENT" || c.name == "VTODO") && !c.Find("RECURRENCE-ID")) return c.Get("SUMMARY");
    return {};
}

// The one item of bytes; error set when there is none (a text of several gives its first).
bool ReadOne(std::string_view bytes, Component& item, Error& error) {
    std::vector<Component> items = ReadItems(bytes, error);
    if (items.empty()) return false;
    item = std::move(items.front());
    return true;
}

}  // namespace

FileItems SplitFile(std::string_view bytes, std::string_view uidSeed) {
    FileItems out;
    const std::vector<Component> items = ReadItems(bytes, out.error);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Item i gets the seed with "#" and its index as a suffix, so seed "f" gives "f#0", "f#1"
        // and so on. items and names are pushed together and stay index-aligned with the file's
        // order.
        out.items.push_back(ToPcText(items[i], std::string(uidSeed) + "#" + std::to_string(i)));
        out.names.push_back(NameOf(items[i]));
    }
    return out;
}

PeerItem ItemToPeer(std::string_view pcBytes, const DatastoreCaps* peer) {
    PeerItem out;
    Component item;
    if (!ReadOne(pcBytes, item, out.error)) return out;
    Converted c = ToPeer(item, ChooseTarget(peer, KindOf(item)));
    out.text = std::move(c.text);
    out.format = std::move(c.format);
    out.keptAside = std::move(c.keptAside);
    return out;
}

PcItem ItemToPc(std::string_view phoneBytes, const std::string* pcCopy, const DatastoreCaps* peer,
                std::string_view uidSeed) {
    PcItem out;
    Component phone;
    if (!ReadOne(phoneBytes, phone, out.error)) return out;
    Component pc;
    Error pcError;
    // The PC copy is merged only when it reads and holds the same kind of top-level object as the
    // phone's item, for example both VCALENDAR. In every other case the phone's item replaces it
    // whole. pcError is never copied into out, so a PC copy that does not read does not fail the
    // call.
    if (pcCopy && ReadOne(*pcCopy, pc, pcError) && pc.name == phone.name) {
        out.text = ToPcText(Merge(pc, phone, ChooseTarget(peer, KindOf(pc))), uidSeed);
    } else {
        out.text = ToPcText(phone, uidSeed);
    }
    return out;
}

bool SameItem(std::string_view a, std::string_view b) {
    Component x, y;
    Error error;
    // One Error serves both reads, and its content is dropped. Because of short-circuiting, b is
    // read only when a reads.
    return ReadOne(a, x, error) && ReadOne(b, y, error) && Same(x, y);
}

}  // namespace syncml::content
