// The contacts store as the session tests read it.
#include "support/store_view.h"

#include <system_error>

#include <gtest/gtest.h>

namespace syncml::test {

namespace fs = std::filesystem;

namespace {

// Loads `file` through a fresh store and hands the store to `use`. A fresh
// store reads only its own file name: the file is put there for the read, and
// what was there is put back. False when the file is missing or does not load.
bool LoadStoreFile(const fs::path& file, const std::function<void(CSyncMLDB_CT&)>& use) {
    // Returning here leaves the store's own file untouched.
    if (!fs::exists(file)) return false;
    const fs::path own = file.parent_path() / "SyncMLDB_CT.dbx";
    std::error_code ec;
    // When the own file does not exist, equivalent sets ec and returns false, so a missing own
    // file counts as a different file.
    const bool same = fs::equivalent(file, own, ec);
    const bool had = fs::exists(own);
    // Saved only when a different file is about to be overwritten; when `file` is the store's own
    // file, nothing is copied or put back.
    const std::string saved = had && !same ? ReadFile(own) : std::string();
    // Without an error_code this throws on failure, and the earlier contents are then not put
    // back.
    if (!same) fs::copy_file(file, own, fs::copy_options::overwrite_existing);
    CSyncMLDB_CT store;
    // `use` runs only on a store that loaded.
    const bool loaded = store.Load() == 1;
    if (loaded) use(store);
    // The own file is put back or removed whether or not the load succeeded.
    if (!same) {
        if (had) {
            WriteFile(own, saved);
        } else {
            fs::remove(own);
        }
    }
    return loaded;
}

}  // namespace

fs::path StoreFile(const TempHome& home) { return home.data() / "Orvelle/Kestrune/SyncML/SyncMLDB_CT.dbx"; }
// The suffix goes after the extension, e.g. SyncMLDB_CT.dbx_Backup.
fs::path BackupFile(const TempHome& home) { return fs::path(StoreFile(home).string() + "_Backup"); }

// Only one trailing zero byte goes: "ab\0\0" becomes "ab\0".
std::string Strip(const std::string& s) { return !s.empty() && s.back() == '\0' ? s.substr(0, s.size() - 1) : s; }

void ForEachItem(CSyncMLDB_CT& store,
                 const std::function<void(const std::string& uid, int handle, const std::string& data)>& visit) {
    for (int i = 0; i < store.GetItemCount(); ++i) {
        int handle = 0;
        char* data = nullptr;
        int length = 0;
        CxString uid;
        // The data buffer is freed even when the lookup fails; such an index is skipped without a
        // visit, and a null buffer gives empty bytes.
        const bool found = store.GetItemUIDByIndex(i, handle, data, length, &uid);
        const std::string bytes = data ? std::string(data, static_cast<std::size_t>(length)) : std::string();
        delete[] data;
        if (found) visit(uid, handle, bytes);
    }
}

std::map<std::string, std::string> Contents(CSyncMLDB_CT& store) {
    std::map<std::string, std::string> out;
    // When two items share a uid, the later index wins.
    ForEachItem(store, [&](const std::string& uid, int, const std::string& data) { out[uid] = data; });
    return out;
}

std::map<std::string, std::string> Data(CSyncMLDB_CT& store) {
    std::map<std::string, std::string> out = Contents(store);
    for (auto& [uid, data] : out) data = Strip(data);
    return out;
}

bool ReadStoreFile(const fs::path& file, FileContents& out) {
    return LoadStoreFile(file, [&](CSyncMLDB_CT& store) {
        out.items = Data(store);
        out.anchor = store.GetLastAnchor();
    });
}

std::map<std::string, std::string> BackupContents(const TempHome& home, std::string* anchor) {
    std::map<std::string, std::string> out;
    // `anchor` is written only when the backup loads; otherwise the map stays empty, and the
    // EXPECT below records the failure without stopping the test.
    const bool loaded = LoadStoreFile(BackupFile(home), [&](CSyncMLDB_CT& store) {
        if (anchor) *anchor = store.GetLastAnchor();
        out = Contents(store);
    });
    EXPECT_TRUE(loaded) << "the backup does not load";
    return out;
}

void Seed(CSyncMLDB_CT& store, const std::vector<std::pair<std::string, std::string>>& items, const char* anchor) {
    for (const auto& [uid, data] : items) {
        const CxString u = uid;
        // Each item is added and then completed under its handle, one at a time; the anchor is set
        // once afterwards, even when `items` is empty.
        const int handle = store.AddItem(data.data(), static_cast<int>(data.size()), &u);
        store.CompleteAdd(handle, &u);
    }
    store.UpdateAnchor(anchor);
}

}  // namespace syncml::test
