// A way back from any session: before a session overwrites or removes files
// of a datastore folder, it keeps their content, and it notes the files it
// creates, in a backup of its own under "<data folder>/.syncml-host/backups/<id>/"
// (the manifest, see backup_manifest.h, and files/<n>, each 0600 in 0700
// folders). `syncml-host restore` (folder_restore.h) turns backups back into files.
//
// Backups are bounded: after each new one, the oldest go until at most
// kMaxBackups are left and they hold at most kMaxBackupBytes together; the
// newest is always kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/backup/backup_manifest.h"
#include "core/folders/datastores.h"

namespace syncml::host {

constexpr std::size_t kMaxBackups = 30;
constexpr std::uintmax_t kMaxBackupBytes = 256u * 1024 * 1024;

// "<data folder>/.syncml-host/backups".
std::filesystem::path BackupsFolder(const std::filesystem::path& dataDir);

class SessionBackup {
public:
    // `folder`: the datastore folder whose files the session changes;
    // `dataDir`: the data folder holding the tool's folder.
    SessionBackup(std::filesystem::path dataDir, std::filesystem::path folder, const DatastoreInfo& datastore,
                  std::string note);

    // Notes that `file` is about to be overwritten or removed (when it
    // exists) or created (when it does not). Each file counts once.
    void WillChange(const std::string& file);

    // Writes the backup: copies of the files that exist, then the manifest
    // (nothing at all when no file is noted), then prunes old backups. Call it
    // before changing any file. false with a one-line `error` when the backup
    // cannot be written completely; nothing of it is left then and the files
    // must not be changed.
    bool Seal(std::string& error);

    // The backup's id (the name of its folder); empty before Seal wrote one.
    const std::string& Id() const { return id_; }

private:
    std::filesystem::path dataDir_, folder_;
    const DatastoreInfo& datastore_;
    std::string note_;
    std::vector<std::string> files_;
    std::string id_;
};

// Removes the oldest backups until at most `maxCount` are left and they hold
// at most `maxBytes` together, keeping the newest whatever its size. Those
// without a readable manifest are left alone (a backup being written).
void PruneBackups(const std::filesystem::path& dataDir, std::size_t maxCount = kMaxBackups,
                  std::uintmax_t maxBytes = kMaxBackupBytes);

}  // namespace syncml::host
