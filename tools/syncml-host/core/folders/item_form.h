// The form an item has on each side: contacts and calendar items go to the
// phone in the format and with the properties its device information asks
// for, and come back to the folder in the PC's form (vCard 3.0 or the file's
// own version, iCalendar 2.0, with a UID), merged field by field into the
// PC's copy when there is one. Other datastores, and bytes that do not read
// as a card or a calendar, pass unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "content/caps.h"
#include "core/folders/datastores.h"

namespace syncml::host {

// The folder where the phone's device information is kept, one
// "<datastore>.xml" document per datastore.
std::filesystem::path KeptDeviceInfoFolder(const std::filesystem::path& dataDir);

// Takes the capabilities of the phone's datastore for `datastore` from the
// device information kept under dataDir (none kept: the PC's form goes, as
// it is). Called by PrepareSession; holds for the process until called again.
void UsePeerCaps(const std::filesystem::path& dataDir, const DatastoreInfo& datastore);
// Sets them directly (nullopt: no device information).
void SetPeerCaps(const DatastoreInfo& datastore, std::optional<content::DatastoreCaps> caps);
// The capabilities of the phone's datastore with this content in its Rx or
// Rx-Pref, from a device information document; nullopt when none fits.
std::optional<content::DatastoreCaps> PeerCapsFrom(std::string_view devInfXml, const DatastoreInfo& datastore);

// True for the datastores whose items are read into fields.
bool HasFields(const DatastoreInfo& datastore);

// A PC file's bytes as they go to the phone: converted for the phone's
// capabilities; without them, as they are, except that a byte order mark is
// dropped and a file that is not UTF-8 is read as Latin-1.
std::string ToPhoneForm(const DatastoreInfo& datastore, std::string bytes);

// A phone item as it is written to the folder: in the PC's form, merged into
// pcCopy (the file's current bytes) when there is one. A new item without a
// UID gets one made from uidSeed. newUid: the item gets a UID of its own
// (made from uidSeed) in place of the one it has (a conflict copy).
std::string ToPcForm(const DatastoreInfo& datastore, std::string_view phoneBytes, const std::string* pcCopy,
                     std::string_view uidSeed, bool newUid = false);

// The key that pairs two serialisations of one item in a slow sync; empty
// when the bytes do not read as exactly one item (they then pair by bytes only).
std::string FieldKey(const DatastoreInfo& datastore, std::string_view bytes);

}  // namespace syncml::host
