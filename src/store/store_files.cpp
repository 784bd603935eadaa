// The store's files: where they live, and Load, Save, Backup and Delete.
#include <cstdio>
#include <string>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "store/dbx_format.h"
#include "store/guard.h"
#include "syncml/store.h"

using syncml::store::Guarded;

namespace {

// The store folder below the data folder; backslashes become '/' when joined.
constexpr const char* kRelativePathFormat = "Orvelle\\Kestrune\\SyncML\\%s";
constexpr const char* kBackupSuffix = "_Backup";

}  // namespace

CxString CSyncMLDB_CT::_GetSaveFileName() {
    namespace platform = syncml::platform;
    std::string path;
    const std::string folder = m_pEnv->DataFolder();
    if (!folder.empty()) {
        const int n = std::snprintf(nullptr, 0, kRelativePathFormat, m_strFileName.c_str());
        std::string relative(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
        std::snprintf(relative.data(), relative.size() + 1, kRelativePathFormat, m_strFileName.c_str());
        path = platform::JoinPath(folder, relative);
    }
    if (path.empty()) path = platform::JoinPath(m_pEnv->TempFolder(), m_strFileName);
    const std::string parent = platform::FolderOfPath(path, true);
    if (!parent.empty() && !m_pEnv->FileExists(parent)) m_pEnv->MakeFolder(parent);
    return path;
}

CxString CSyncMLDB_CT::_GetBackupFileName() {
    return _GetSaveFileName() + kBackupSuffix;
}

int CSyncMLDB_CT::_IsFileExist(const char* path) {
    return path != nullptr && m_pEnv->FileExists(path) ? 1 : 0;
}

int CSyncMLDB_CT::LoadFileInto(const char* path, CSyncMLItemList& list, bool resetFirst) {
    std::string bytes;
    if (path == nullptr || !m_pEnv->ReadFile(path, bytes)) return 0;
    if (resetFirst) Reset();
    const auto result = syncml::store::ParseDbx(bytes.data(), bytes.size(), m_strAnchor, list);
    return result.ok() ? 1 : 0;
}

int CSyncMLDB_CT::_Load(const char* path, CSyncMLItemList& list) {
    return Guarded(0, [&] { return LoadFileInto(path, list, true); });
}

int CSyncMLDB_CT::Load() {
    return Guarded(0, [&] { return _Load(_GetSaveFileName().c_str(), m_itemList); });
}

int CSyncMLDB_CT::Save() {
    return Guarded(0, [&] {
        if (m_strAnchor.empty()) return 0;
        std::string bytes;
        if (!syncml::store::EncodeDbx(m_strAnchor, m_itemList, bytes)) return 0;
        return m_pEnv->WriteFileAtomically(_GetSaveFileName(), bytes) ? 1 : 0;
    });
}

int CSyncMLDB_CT::SaveAsBackup() {
    return Guarded(0, [&] {
        if (m_strAnchor.empty()) return 0;
        std::string bytes;
        if (!syncml::store::EncodeDbx(m_strAnchor, m_itemList, bytes)) return 0;
        const std::string store = _GetSaveFileName();
        if (!m_pEnv->WriteFileAtomically(store + kBackupSuffix, bytes)) return 0;
        m_pEnv->DeleteFile(store);
        return 1;
    });
}

int CSyncMLDB_CT::Backup() {
    return Guarded(0, [&] {
        _Clear(m_backupList);
        const std::string store = _GetSaveFileName();
        const std::string backup = store + kBackupSuffix;
        if (_IsFileExist(store.c_str())) {
            // Copied beside the backup and renamed over it: a copy cut short
            // (disk full, process killed) never replaces the old backup.
            const std::string temp = backup + syncml::platform::kTempSuffix;
            if (m_pEnv->CopyFile(store, temp) && m_pEnv->ReplaceFile(temp, backup)) return 1;
            m_pEnv->DeleteFile(temp);
            return 0;
        }
        // No store file: the last session did not end normally. Recover what
        // the backup knows, leaving the items the host may already have
        // entered for this session in place.
        LoadFileInto(backup.c_str(), m_backupList, false);
        return 0;
    });
}

void CSyncMLDB_CT::DeleteBackup() {
    Guarded(0, [&] { return m_pEnv->DeleteFile(_GetBackupFileName()) ? 1 : 0; });
}

void CSyncMLDB_CT::Delete() {
    Guarded(0, [&] { return m_pEnv->DeleteFile(_GetSaveFileName()) ? 1 : 0; });
}
