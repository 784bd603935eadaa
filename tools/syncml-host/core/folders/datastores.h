// The seven datastores the host tool keeps as folders of files, and the store
// class that tracks each of them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSyncMLDB_CT;

namespace syncml::host {

enum class DatastoreKind { Contacts, Calendar, Tasks, Notes, Bookmarks, Sms, Mms };

struct DatastoreInfo {
    DatastoreKind kind;
    const char* name;           // also the folder name under the data folder: "contacts", ...
    const char* scanExtension;  // files taken from the folder: this extension (any case), or "" for every file
    const char* newExtension;   // extension of the files written for the phone's new items
    bool binary;                // content kept byte for byte (no text clean-up)
};

// The seven datastores in a fixed order.
const std::vector<DatastoreInfo>& AllDatastores();
// The datastore with this name (exact, lower case), or null.
const DatastoreInfo* FindDatastore(std::string_view name);
// A new, empty store object of the class that tracks this datastore.
std::unique_ptr<CSyncMLDB_CT> MakeStore(DatastoreKind kind);
// The paths of the store file the library keeps for this datastore, and of its backup.
std::string StorePath(DatastoreKind kind);
std::string StoreBackupPath(DatastoreKind kind);

}  // namespace syncml::host
