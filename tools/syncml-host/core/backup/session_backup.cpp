// Writing a session's backup and keeping the backups within their bounds.
#include "core/backup/session_backup.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "core/backup/backup_list.h"
#include "core/folders/content.h"

namespace syncml::host {
namespace fs = std::filesystem;
namespace {

// "YYYYmmdd-HHMMSS-<datastore>" in UTC, with "-2", "-3", ... while taken.
std::string NewId(const fs::path& root, std::int64_t timeNs, const std::string& datastore) {
    // Whole seconds only: two backups of one datastore in the same second get the same stamp, and
    // the loop below separates them.
    const std::time_t seconds = static_cast<std::time_t>(timeNs / 1'000'000'000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = std::string(stamp) + "-" + datastore;
    std::string id = base;
    std::error_code ec;
    // Tries base, then base-2, base-3 and so on. An exists() error counts as free and ends the
    // loop.
    for (int n = 2; fs::exists(root / id, ec); ++n) id = base + "-" + std::to_string(n);
    return id;
}

// Serialises the backups of the datastores of one process (serve runs them in threads).
std::mutex& BackupsMutex() {
    // A function-local static, so one mutex serves every SessionBackup in the process.
    static std::mutex mutex;
    return mutex;
}

}  // namespace

fs::path BackupsFolder(const fs::path& dataDir) {
    return dataDir / ".syncml-host" / "backups";
}

SessionBackup::SessionBackup(fs::path dataDir, fs::path folder, const DatastoreInfo& datastore, std::string note)
    : dataDir_(std::move(dataDir)), folder_(std::move(folder)), datastore_(datastore), note_(std::move(note)) {}

// A linear search keeps the first-noted order and ignores repeats.
void SessionBackup::WillChange(const std::string& file) {
    if (std::find(files_.begin(), files_.end(), file) == files_.end()) files_.push_back(file);
}

// With nothing noted, no backup is written and id_ stays empty. The lock covers choosing the id
// through writing, so two threads cannot claim the same folder.
bool SessionBackup::Seal(std::string& error) {
    if (files_.empty()) return true;
    std::lock_guard lock(BackupsMutex());
    BackupManifest manifest;
    manifest.datastore = datastore_.name;
    manifest.timeNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    manifest.note = note_;
    const fs::path root = BackupsFolder(dataDir_);
    const std::string id = NewId(root, manifest.timeNs, manifest.datastore);
    const fs::path dir = root / id;
    std::error_code ec;
    if (!MakePrivateFolders(dir / "files", ec)) {
        error = "cannot create the backup " + dir.string() + ": " + ec.message();
        return false;
    }
    // On any later failure the half-written folder is removed, so ListBackups never sees it.
    auto fail = [&](const std::string& why) {
        error = "cannot write the backup " + dir.string() + ": " + why;
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        return false;
    };
    int copies = 0;
    for (const auto& file : files_) {
        BackupEntry entry;
        entry.file = file;
        // A file absent now is recorded as created, so a restore removes it. Present files get
        // dense copy numbers from 0.
        const auto type = fs::symlink_status(folder_ / file, ec).type();
        if (type == fs::file_type::not_found) {
            entry.created = true;
        } else {
            std::string content;
            if (!ReadWholeFile(folder_ / file, content, error)) return fail(error);
            entry.copy = copies++;
            if (!WriteFileAtomically(dir / "files" / std::to_string(entry.copy), content, error)) return fail(error);
        }
        manifest.entries.push_back(std::move(entry));
    }
    // The manifest last: a backup without one was never finished.
    if (!WriteFileAtomically(dir / "manifest", FormatManifest(manifest), error)) return fail(error);
    id_ = id;
    // Runs under the same lock; pruning errors are not reported.
    PruneBackups(dataDir_);
    return true;
}

// Backups without a readable manifest are not listed, so they are neither counted nor removed. The
// size > 1 test keeps the newest whatever its size. Example: 32 backups with maxCount 30 drop the
// two oldest, then more while the bytes still exceed maxBytes.
void PruneBackups(const fs::path& dataDir, std::size_t maxCount, std::uintmax_t maxBytes) {
    std::vector<BackupInfo> backups = ListBackups(dataDir);  // oldest first
    std::uintmax_t total = 0;
    for (const auto& b : backups) total += b.bytes;
    std::size_t first = 0;
    while (backups.size() - first > 1 &&
           (backups.size() - first > maxCount || total > maxBytes)) {
        std::error_code ec;
        fs::remove_all(BackupsFolder(dataDir) / backups[first].id, ec);
        // The total drops even if remove_all failed, so a stuck folder still ends the loop.
        total -= backups[first].bytes;
        ++first;
    }
}

}  // namespace syncml::host
