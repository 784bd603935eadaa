// Putting a datastore folder back as it was before a session: the session's
// backup and those of every later session of the same datastore are undone,
// newest first (files they created are removed, files they overwrote or
// removed get their old content back). What the restore itself changes is
// backed up first, so a restore can be undone the same way. The folder is
// then a PC-side change like any other: the next session sends it to the phone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace syncml::host {

struct RestoreReport {
    std::string datastore;
    std::vector<std::string> undone;    // backup ids, newest first
    std::vector<std::string> written;   // files given their old content
    std::vector<std::string> removed;   // files the sessions had created
    std::string backupId;               // the backup of what this restore changed
};

// false with a one-line `error` when `id` names no backup, a kept copy
// cannot be read, or a file cannot be written or removed. The caller holds the
// folder's lock.
bool RestoreBefore(const std::filesystem::path& dataDir, const std::string& id, RestoreReport& report,
                   std::string& error);

}  // namespace syncml::host
