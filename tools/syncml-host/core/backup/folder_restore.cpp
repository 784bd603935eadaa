// Undoing sessions from their backups.
#include "core/backup/folder_restore.h"

#include <map>
#include <optional>
#include <system_error>

#include "core/backup/backup_list.h"
#include "core/backup/session_backup.h"
#include "core/folders/content.h"
#include "core/folders/datastores.h"

namespace syncml::host {
namespace fs = std::filesystem;

// Loads the target, gathers the outcome of every later backup of its datastore, and reads all kept
// copies. It then seals a backup of what it will change, and only after that writes and removes
// files.
bool RestoreBefore(const fs::path& dataDir, const std::string& id, RestoreReport& report, std::string& error) {
    report = {};
    BackupInfo target;
    if (!LoadBackup(dataDir, id, target, error)) return false;
    // ParseManifest accepted only a datastore FindDatastore knows, so this lookup is not null
    // here.
    const DatastoreInfo& datastore = *FindDatastore(target.manifest.datastore);
    report.datastore = datastore.name;
    const fs::path folder = dataDir / datastore.name;

    // What each file becomes: the content of the oldest backup that kept it
    // (a copy to read), or removed when that oldest backup created it.
    // Backups are applied newest first, so an older one overrides.
    struct Outcome {
        std::optional<fs::path> copy;  // empty: remove
    };
    std::map<std::string, Outcome> outcome;
    const std::vector<BackupInfo> all = ListBackups(dataDir);
    // Walks newest to oldest, and each assignment to outcome overwrites an earlier one, so the
    // oldest backup decides. Example: a newer backup created a.vcf (remove), then the target kept
    // it as copy 0, so a.vcf gets copy 0's content.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const BackupInfo& b = *it;
        if (b.manifest.datastore != target.manifest.datastore) continue;
        // Skips backups older than the target, breaking equal times by id, matching ListBackups'
        // order.
        if (b.manifest.timeNs < target.manifest.timeNs ||
            (b.manifest.timeNs == target.manifest.timeNs && b.id < target.id))
            continue;
        report.undone.push_back(b.id);
        for (const auto& e : b.manifest.entries) {
            Outcome o;
            if (!e.created) o.copy = BackupsFolder(dataDir) / b.id / "files" / std::to_string(e.copy);
            outcome[e.file] = o;
        }
    }

    // Every copy is read before Seal, so an unreadable copy stops the restore before any file
    // changes.
    SessionBackup backup(dataDir, folder, datastore, "restore to before " + id);
    std::map<std::string, std::string> contents;
    for (const auto& [file, o] : outcome) {
        if (o.copy) {
            if (!ReadWholeFile(*o.copy, contents[file], error)) return false;
            backup.WillChange(file);
            continue;
        }
        std::error_code ec;
        // symlink_status counts a dangling link as present. A file already absent needs no backup
        // entry.
        if (fs::symlink_status(folder / file, ec).type() != fs::file_type::not_found) backup.WillChange(file);
    }
    // The restore's own backup is written before any change; if it fails, the folder is untouched.
    if (!backup.Seal(error)) return false;
    report.backupId = backup.Id();

    std::error_code ec;
    MakePrivateFolders(folder, ec);
    for (const auto& [file, o] : outcome) {
        if (o.copy) {
            if (!WriteFileAtomically(folder / file, contents[file], error)) return false;
            report.written.push_back(file);
            continue;
        }
        // remove returns false without an error when the file is already gone; such a file is
        // neither reported nor an error.
        if (fs::remove(folder / file, ec)) report.removed.push_back(file);
        if (ec) {
            error = "cannot remove " + (folder / file).string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace syncml::host
