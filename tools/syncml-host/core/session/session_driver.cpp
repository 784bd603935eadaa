// One session cycle for a datastore folder.
#include "core/session/session_driver.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "core/folders/content.h"
#include "core/diagnosis/dbx_file.h"
#include "syncml/store.h"

namespace syncml::host {
namespace {

// After a failed session the library leaves only the store's backup file,
// holding the items of the last good session. Its items are taken back into
// the store under their own handles (AddItem finds them in the backup list
// that Backup() reads), so the index still matches and the PC's changes are
// entered as usual instead of the whole folder being reconciled.
bool RecoverFromBackup(CSyncMLDB_CT& store, DatastoreKind kind) {
    DbxContent backup;
    if (ReadDbxFile(StoreBackupPath(kind), backup) != DbxRead::Ok) return false;
    store.Reset();
    store.Backup();  // no store file: reads the backup's items and anchor
    if (backup.anchor.empty() || backup.anchor != store.GetLastAnchor()) return false;
    for (const auto& r : backup.records) {
        // The backup's data wins over these bytes; they only have to be non-empty.
        const std::string& bytes = r.data.empty() ? std::string(" ") : r.data;
        CxString uid = r.uid;
        int handle = store.AddItem(bytes.data(), static_cast<int>(bytes.size()), &uid, false,
                                   r.parent.empty() ? nullptr : r.parent.c_str());
        if (handle != r.handle || !store.CompleteAdd(handle)) return false;
    }
    return true;
}

}  // namespace

bool SyncDatastore(SessionRunner& runner, const std::filesystem::path& dataDir, const DatastoreInfo& datastore,
                   DatastoreSyncReport& report, std::string& error) {
    report = {};
    std::unique_ptr<CSyncMLDB_CT> store = MakeStore(datastore.kind);
    // A store that cannot be loaded means no usable history: the index then
    // differs in anchor and the folder is reconciled after the session.
    report.storeLoaded = store->Load() == 1;
    if (!report.storeLoaded) {
        report.storeRecovered = RecoverFromBackup(*store, datastore.kind);
        if (!report.storeRecovered) {
            store = MakeStore(datastore.kind);
            store->UpdateAnchor("");
        }
    }
    // The store file as the last good session left it, put back if this one
    // fails: a second name (hard link) for it, which keeps the old file when
    // the store saves (the store writes a new file and renames it over).
    const std::string storePath = StorePath(datastore.kind);
    const std::string goodPath = storePath + ".good";
    ::unlink(goodPath.c_str());
    const bool haveGoodStore = report.storeLoaded && ::link(storePath.c_str(), goodPath.c_str()) == 0;
    if (!PrepareSession(*store, dataDir, datastore, report.plan, error)) {
        if (haveGoodStore) ::unlink(goodPath.c_str());
        return false;
    }
    report.outcome = runner.Run(datastore, *store);
    if (!report.outcome.ok) {
        // The library leaves a failed session's items for a slow sync; going
        // back to the last good session instead keeps the index in step, so
        // the PC's changes are entered again and nothing is sent twice.
        if (haveGoodStore && ::rename(goodPath.c_str(), storePath.c_str()) != 0) ::unlink(goodPath.c_str());
        error = std::string(datastore.name) + ": session failed: " +
                (report.outcome.error.empty() ? "no reason given" : report.outcome.error);
        return false;
    }
    if (haveGoodStore) ::unlink(goodPath.c_str());
    return FinishSession(*store, report.plan, SessionMode(report.outcome), report.finish, error);
}

int SessionMode(const SessionOutcome& outcome) {
    if (outcome.slowSync) return 201;
    return outcome.mode != 0 ? outcome.mode : 200;
}

std::filesystem::path StoresFolder(const std::filesystem::path& dataDir) {
    return dataDir / ".syncml-host" / "stores";
}

bool UseStoresOf(const std::filesystem::path& dataDir, std::string& error) {
    std::error_code ec;
    auto folder = std::filesystem::absolute(StoresFolder(dataDir), ec);
    if (!ec) MakePrivateFolders(folder, ec);
    if (ec) {
        error = "cannot create " + StoresFolder(dataDir).string() + ": " + ec.message();
        return false;
    }
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return true;
}

}  // namespace syncml::host
