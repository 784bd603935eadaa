// Reading the backups of a data folder.
#include "core/backup/backup_list.h"

#include <algorithm>
#include <system_error>

#include "core/backup/session_backup.h"
#include "core/folders/content.h"
#include "core/folders/safe_name.h"

namespace syncml::host {
namespace fs = std::filesystem;

// info is reset first, so a failure leaves it empty. The id must be a plain file name before it is
// joined onto the backups path. bytes counts the manifest text plus the size of each kept copy.
bool LoadBackup(const fs::path& dataDir, const std::string& id, BackupInfo& info, std::string& error) {
    info = {};
    if (!IsPlainFileName(id)) {
        error = "no backup " + id;
        return false;
    }
    const fs::path dir = BackupsFolder(dataDir) / id;
    std::error_code ec;
    const auto size = fs::file_size(dir / "manifest", ec);
    // A missing manifest and one over kMaxManifestSize give the same "no backup" message, and the
    // oversized file is never read.
    if (ec || size > kMaxManifestSize) {
        error = "no backup " + id + " in " + BackupsFolder(dataDir).string();
        return false;
    }
    std::string text;
    if (!ReadWholeFile(dir / "manifest", text, error)) return false;
    if (!ParseManifest(text, info.manifest, error)) {
        error = id + ": " + error;
        return false;
    }
    info.id = id;
    info.bytes = text.size();
    for (const auto& e : info.manifest.entries) {
        if (e.created) {
            ++info.created;
            continue;
        }
        ++info.kept;
        // A kept copy whose size cannot be read adds nothing to bytes, and it does not fail the
        // load.
        const auto bytes = fs::file_size(dir / "files" / std::to_string(e.copy), ec);
        if (!ec) info.bytes += bytes;
    }
    return true;
}

// A directory error ends the scan. Only real subfolders are tried, and their load errors are
// dropped.
std::vector<BackupInfo> ListBackups(const fs::path& dataDir) {
    std::vector<BackupInfo> out;
    std::error_code ec;
    for (fs::directory_iterator it(BackupsFolder(dataDir), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
        BackupInfo info;
        std::string ignored;
        if (LoadBackup(dataDir, it->path().filename().string(), info, ignored)) out.push_back(std::move(info));
    }
    std::sort(out.begin(), out.end(), [](const BackupInfo& a, const BackupInfo& b) {
        // Equal manifest times fall back to the id, so the order is total; RestoreBefore relies on
        // this same tie-break.
        return a.manifest.timeNs != b.manifest.timeNs ? a.manifest.timeNs < b.manifest.timeNs : a.id < b.id;
    });
    return out;
}

}  // namespace syncml::host
