// One session cycle for a datastore folder.
#include "core/session_driver.h"

#include <cstdlib>
#include <system_error>

#include "syncml/store.h"

namespace syncml::host {

bool SyncDatastore(SessionRunner& runner, const std::filesystem::path& dataDir, const DatastoreInfo& datastore,
                   DatastoreSyncReport& report, std::string& error) {
    report = {};
    std::unique_ptr<CSyncMLDB_CT> store = MakeStore(datastore.kind);
    // A store that cannot be loaded means no usable history: the index then
    // differs in anchor and the folder is reconciled after the session.
    report.storeLoaded = store->Load() == 1;
    if (!report.storeLoaded) {
        store->Reset();
        store->UpdateAnchor("");
    }
    if (!PrepareSession(*store, dataDir, datastore, report.plan, error)) return false;
    report.outcome = runner.Run(datastore, *store);
    if (!report.outcome.ok) {
        error = std::string(datastore.name) + ": session failed: " +
                (report.outcome.error.empty() ? "no reason given" : report.outcome.error);
        return false;
    }
    return FinishSession(*store, report.plan, report.outcome.slowSync, report.finish, error);
}

std::filesystem::path StoresFolder(const std::filesystem::path& dataDir) {
    return dataDir / ".syncml-host" / "stores";
}

bool UseStoresOf(const std::filesystem::path& dataDir, std::string& error) {
    std::error_code ec;
    auto folder = std::filesystem::absolute(StoresFolder(dataDir), ec);
    if (!ec) std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + StoresFolder(dataDir).string() + ": " + ec.message();
        return false;
    }
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    return true;
}

}  // namespace syncml::host
