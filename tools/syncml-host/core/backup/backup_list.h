// The session backups of a data folder, as `syncml-host restore` lists them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/backup/backup_manifest.h"

namespace syncml::host {

struct BackupInfo {
    std::string id;  // the backup's folder name
    BackupManifest manifest;
    std::uintmax_t bytes = 0;  // the copies and the manifest together
    int kept = 0;              // files whose old content is kept
    int created = 0;           // files the session created
};

// Every backup with a readable manifest, oldest first (by the manifest's
// time, then id). Backups that cannot be read are left out.
std::vector<BackupInfo> ListBackups(const std::filesystem::path& dataDir);

// The backup `id`; false with a one-line `error` when there is none or it cannot be read.
bool LoadBackup(const std::filesystem::path& dataDir, const std::string& id, BackupInfo& info, std::string& error);

}  // namespace syncml::host
