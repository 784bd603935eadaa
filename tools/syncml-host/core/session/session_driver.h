// The seam between the folder logic and a session engine: a SessionRunner
// runs one session on a prepared store; SyncDatastore does the whole cycle
// (load the store, enter the folder's changes, run, write the result back).
// The sub-commands `demo` and `serve` plug their engines in here.
#pragma once

#include <filesystem>
#include <string>

#include "core/folders/datastores.h"
#include "core/folders/folder_sync.h"

class CSyncMLDB_CT;

namespace syncml::host {

struct SessionOutcome {
    bool ok = false;        // the session ended well and `store` holds its result
    bool slowSync = false;  // it ran as a slow sync
    std::string error;      // why it failed, one line (when !ok)
    int mode = 0;           // the sync mode it ran in (200..205); 0: 201 or 200 as slowSync says
};

// The sync mode of a session: outcome.mode, or the one slowSync names.
int SessionMode(const SessionOutcome& outcome);

class SessionRunner {
public:
    virtual ~SessionRunner() = default;
    // Runs one session for `datastore` on `store`, which holds the items of
    // the last good session plus the PC's changes (pending states). On return
    // with ok, the store's items in state 1 are what the PC and the phone now
    // have in common and its anchor is the new one; the runner saves the store
    // file as the library's session does. On failure the store may be in any
    // state and is not used further.
    virtual SessionOutcome Run(const DatastoreInfo& datastore, CSyncMLDB_CT& store) = 0;
};

struct DatastoreSyncReport {
    bool storeLoaded = false;     // the store file held a previous session
    bool storeRecovered = false;  // a failed session left only the backup file; it was taken back
    SessionPlan plan;
    SessionOutcome outcome;
    FinishReport finish;
};

// One full cycle for one datastore. The store is loaded from its file; when a
// failed session left only its backup file, the backup's items are taken back
// (same handles, same anchor). When the session fails, the store file of the
// last good session is put back. false with `error` set when the folder
// cannot be read, the session fails (the index then stays as it was) or the
// result cannot be written.
bool SyncDatastore(SessionRunner& runner, const std::filesystem::path& dataDir, const DatastoreInfo& datastore,
                   DatastoreSyncReport& report, std::string& error);

// "<data folder>/.syncml-host/stores": where UseStoresOf puts the store files.
std::filesystem::path StoresFolder(const std::filesystem::path& dataDir);
// Makes the library keep its store files under StoresFolder(dataDir) (it
// finds them below $XDG_DATA_HOME, which this sets for the whole process), so
// that every data folder has stores of its own. false with `error` set when
// the folder cannot be created.
bool UseStoresOf(const std::filesystem::path& dataDir, std::string& error);

}  // namespace syncml::host
