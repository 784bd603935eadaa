// The table of datastores and their store classes.
#include "core/folders/datastores.h"

#include "syncml/store.h"

namespace syncml::host {
namespace {

// Reaches the store's own backup path, which the library computes.
template <class Store>
class PathProbe : public Store {
public:
    // Derives from each store class to call its protected name getters, so the paths are the ones
    // the library itself computes.
    std::string Path(bool backup) { return backup ? this->_GetBackupFileName() : this->_GetSaveFileName(); }
};

}  // namespace

const std::vector<DatastoreInfo>& AllDatastores() {
    // Built once, on the first call. Bookmarks, sms and mms have an empty scanExtension, so every
    // plain file in their folders is taken, while new items get the newExtension.
    static const std::vector<DatastoreInfo> table = {
        {DatastoreKind::Contacts, "contacts", ".vcf", ".vcf", false},
        {DatastoreKind::Calendar, "calendar", ".ics", ".ics", false},
        {DatastoreKind::Tasks, "tasks", ".ics", ".ics", false},
        {DatastoreKind::Notes, "notes", ".txt", ".txt", false},
        {DatastoreKind::Bookmarks, "bookmarks", "", ".vbm", false},
        {DatastoreKind::Sms, "sms", "", ".vmg", false},
        {DatastoreKind::Mms, "mms", "", ".mms", true},
    };
    return table;
}

// Exact, case-sensitive match; the returned pointer is into the static table and stays valid for
// the program's life.
const DatastoreInfo* FindDatastore(std::string_view name) {
    for (const auto& info : AllDatastores()) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

// Each kind gets its own store class, returned through the base class pointer.
std::unique_ptr<CSyncMLDB_CT> MakeStore(DatastoreKind kind) {
    switch (kind) {
        case DatastoreKind::Contacts: return std::make_unique<CSyncMLDB_CT>();
        case DatastoreKind::Calendar: return std::make_unique<CSyncMLDB_CAL>();
        case DatastoreKind::Tasks: return std::make_unique<CSyncMLDB_TASK>();
        case DatastoreKind::Notes: return std::make_unique<CSyncMLDB_NOTE>();
        case DatastoreKind::Bookmarks: return std::make_unique<CSyncMLDB_BM>();
        case DatastoreKind::Sms: return std::make_unique<CSyncMLDB_Message>();
        case DatastoreKind::Mms: return std::make_unique<CSyncMLDB_MMS>();
    }
    // Reached only by a value outside the enumerators, which falls back to the contacts store.
    return std::make_unique<CSyncMLDB_CT>();
}

namespace {

// Builds a fresh probe object for each call and asks it for the save or backup file name.
std::string PathOf(DatastoreKind kind, bool backup) {
    switch (kind) {
        case DatastoreKind::Contacts: return PathProbe<CSyncMLDB_CT>().Path(backup);
        case DatastoreKind::Calendar: return PathProbe<CSyncMLDB_CAL>().Path(backup);
        case DatastoreKind::Tasks: return PathProbe<CSyncMLDB_TASK>().Path(backup);
        case DatastoreKind::Notes: return PathProbe<CSyncMLDB_NOTE>().Path(backup);
        case DatastoreKind::Bookmarks: return PathProbe<CSyncMLDB_BM>().Path(backup);
        case DatastoreKind::Sms: return PathProbe<CSyncMLDB_Message>().Path(backup);
        case DatastoreKind::Mms: return PathProbe<CSyncMLDB_MMS>().Path(backup);
    }
    return PathProbe<CSyncMLDB_CT>().Path(backup);
}

}  // namespace

std::string StorePath(DatastoreKind kind) {
    return PathOf(kind, false);
}

std::string StoreBackupPath(DatastoreKind kind) {
    return PathOf(kind, true);
}

}  // namespace syncml::host
