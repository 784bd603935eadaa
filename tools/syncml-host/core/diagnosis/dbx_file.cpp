// The store file reader: a store whose loader is pointed at an arbitrary path.
#include "core/diagnosis/dbx_file.h"

#include <system_error>

namespace syncml::host {
namespace {

// Derives from the store class only to reach its protected loader and item list, so a store file
// at any path can be read with the library's own parser.
class DbxFileStore : public CSyncMLDB_CT {
public:
    int LoadFrom(const std::filesystem::path& path) { return _Load(path.c_str(), m_itemList); }

    // Copies the anchor and every item left in the list into plain records, including each item's
    // data byte for byte.
    void Collect(DbxContent& content) const {
        content.anchor = m_strAnchor;
        for (int i = 0, n = m_itemList.GetCount(); i < n; ++i) {
            const SSyncML_CT_Item* item = m_itemList.GetAt(i);
            DbxRecord r;
            r.handle = item->handle;
            r.uid = item->uid;
            r.parent = item->parentUid;
            r.length = item->dataLength;
            r.state = item->status;
            r.data.assign(item->data.begin(), item->data.end());
            content.records.push_back(std::move(r));
        }
    }
};

}  // namespace

DbxRead ReadDbxFile(const std::filesystem::path& path, DbxContent& content) {
    content = {};
    std::error_code ec;
    // A path that does not exist, is not a regular file, or cannot be checked (the error goes into
    // ec) reads as Missing, and content stays empty.
    if (!std::filesystem::is_regular_file(path, ec)) return DbxRead::Missing;
    DbxFileStore store;
    int ok = store.LoadFrom(path);
    // Collect runs even when the load fails, so a Damaged result still returns the anchor and
    // whatever records the loader kept.
    store.Collect(content);
    return ok ? DbxRead::Ok : DbxRead::Damaged;
}

// Any value outside the six listed states, for example -1, gives "unknown".
const char* StateName(int state) {
    switch (state) {
        case SYNCML_CT_ITEM_SYNCED: return "synced";
        case SYNCML_CT_ITEM_PRE_ADD: return "add pending";
        case SYNCML_CT_ITEM_PRE_MODIFY: return "replace pending";
        case SYNCML_CT_ITEM_PRE_DELETE: return "delete pending";
        case SYNCML_CT_ITEM_MORE_DATA: return "more data";
        case SYNCML_CT_ITEM_RESTORED: return "restored";
    }
    return "unknown";
}

}  // namespace syncml::host
