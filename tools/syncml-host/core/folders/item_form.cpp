// Converting items between the phone's form and the PC folder's form.
#include "core/folders/item_form.h"

#include <map>
#include <mutex>

#include "content/convert.h"
#include "content/item.h"
#include "content/match.h"
#include "content/text_codec.h"
#include "core/folders/content.h"

namespace syncml::host {
namespace {

// Guards g_caps: SetPeerCaps writes the map and CapsOf reads it, possibly from different threads,
// so both take this lock.
std::mutex g_capsMutex;
// The phone's capabilities per datastore kind, as last set by SetPeerCaps; a kind with no entry
// means no device information is known for it.
std::map<DatastoreKind, content::DatastoreCaps> g_caps;

// The phone's capabilities for the datastore (copied: another thread may set them).
std::optional<content::DatastoreCaps> CapsOf(const DatastoreInfo& datastore) {
    std::lock_guard<std::mutex> lock(g_capsMutex);
    const auto it = g_caps.find(datastore.kind);
    if (it == g_caps.end()) return std::nullopt;
    return it->second;
}

// The content types a datastore's items have, as a word of the type.
std::string_view TypeWord(const DatastoreInfo& datastore) {
    // Calendar and Tasks both map to "calendar", so a task datastore pairs with the phone's first
    // datastore whose accepted type mentions calendar.
    return datastore.kind == DatastoreKind::Contacts ? "vcard" : "calendar";
}

// Case-sensitive substring test over Rx-Pref and each Rx type: "text/x-vcard" and "text/vcard"
// both contain "vcard", and "text/x-vcalendar" and "text/calendar" both contain "calendar".
bool TakesWord(const content::DatastoreCaps& ds, std::string_view word) {
    auto has = [&](const content::Format& f) { return f.type.find(word) != std::string::npos; };
    if (has(ds.rxPref)) return true;
    for (const auto& f : ds.rx)
        if (has(f)) return true;
    return false;
}

bool StartsWithBom(std::string_view bytes) {
    return bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

}  // namespace

std::filesystem::path KeptDeviceInfoFolder(const std::filesystem::path& dataDir) {
    return dataDir / ".syncml-host" / "devinf";
}

bool HasFields(const DatastoreInfo& datastore) {
    return datastore.kind == DatastoreKind::Contacts || datastore.kind == DatastoreKind::Calendar ||
           datastore.kind == DatastoreKind::Tasks;
}

std::optional<content::DatastoreCaps> PeerCapsFrom(std::string_view devInfXml, const DatastoreInfo& datastore) {
    // Datastores without fields never have capabilities, so the document is not parsed for them.
    if (!HasFields(datastore)) return std::nullopt;
    Error error;
    content::DeviceCaps device = content::ParseDevInf(devInfXml, error);
    // The first phone datastore that accepts the type word wins; it is moved out because the
    // parsed device is discarded on return.
    for (auto& ds : device.datastores)
        if (TakesWord(ds, TypeWord(datastore))) return std::move(ds);
    return std::nullopt;
}

void SetPeerCaps(const DatastoreInfo& datastore, std::optional<content::DatastoreCaps> caps) {
    std::lock_guard<std::mutex> lock(g_capsMutex);
    // nullopt erases the entry, so a later CapsOf reports no device information instead of
    // capabilities left from an earlier call.
    if (caps) g_caps[datastore.kind] = std::move(*caps);
    else g_caps.erase(datastore.kind);
}

void UsePeerCaps(const std::filesystem::path& dataDir, const DatastoreInfo& datastore) {
    std::string xml, ignored;
    std::optional<content::DatastoreCaps> caps;
    // A missing or unreadable kept document leaves caps empty, and SetPeerCaps then clears
    // whatever an earlier session set for this kind.
    if (HasFields(datastore) &&
        ReadWholeFile(KeptDeviceInfoFolder(dataDir) / (std::string(datastore.name) + ".xml"), xml, ignored))
        caps = PeerCapsFrom(xml, datastore);
    SetPeerCaps(datastore, std::move(caps));
}

std::string ToPhoneForm(const DatastoreInfo& datastore, std::string bytes) {
    if (!HasFields(datastore)) return bytes;
    // A copy, so the conversion below runs without holding the lock.
    const std::optional<content::DatastoreCaps> caps = CapsOf(datastore);
    // Without device information the PC's bytes go as they are, unless they
    // would go as broken UTF-8 or with a byte order mark.
    if (!caps && !StartsWithBom(bytes) && content::IsValidUtf8(bytes)) return bytes;
    // A null capabilities pointer is passed only when the bytes had a byte order mark or were not
    // UTF-8.
    content::PeerItem peer = content::ItemToPeer(bytes, caps ? &*caps : nullptr);
    // A failed or empty conversion sends the PC's bytes unchanged rather than nothing.
    if (peer.error.code != ErrorCode::kNone || peer.text.empty()) return bytes;
    return std::move(peer.text);
}

std::string ToPcForm(const DatastoreInfo& datastore, std::string_view phoneBytes, const std::string* pcCopy,
                     std::string_view uidSeed, bool newUid) {
    if (!HasFields(datastore)) return std::string(phoneBytes);
    const std::optional<content::DatastoreCaps> caps = CapsOf(datastore);
    const content::DatastoreCaps* peer = caps ? &*caps : nullptr;
    // Conflict copy: pcCopy and the phone's capabilities are not used; only the UID is replaced.
    if (newUid) {
        Error error;
        std::vector<content::Component> items = content::ReadItems(phoneBytes, error);
        // Anything other than exactly one item cannot take a single new UID, so the bytes stay as
        // they are.
        if (items.size() != 1) return std::string(phoneBytes);
        // The UID is removed from the item and from each of its children so that ToPcText makes a
        // fresh one from uidSeed.
        items.front().Remove("UID");
        for (auto& child : items.front().children) child.Remove("UID");
        return content::ToPcText(std::move(items.front()), uidSeed);
    }
    // Merges into pcCopy when given; as in ToPhoneForm, an error or empty result falls back to the
    // phone's own bytes.
    content::PcItem pc = content::ItemToPc(phoneBytes, pcCopy, peer, uidSeed);
    if (pc.error.code != ErrorCode::kNone || pc.text.empty()) return std::string(phoneBytes);
    return std::move(pc.text);
}

std::string FieldKey(const DatastoreInfo& datastore, std::string_view bytes) {
    if (!HasFields(datastore)) return {};
    Error error;
    const std::vector<content::Component> items = content::ReadItems(bytes, error);
    // An empty key is what FieldMatcher treats as unpairable, so no item, several items or a read
    // error all give it.
    if (items.size() != 1 || error.code != ErrorCode::kNone) return {};
    return content::MatchKey(items.front());
}

}  // namespace syncml::host
