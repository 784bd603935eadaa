// Fuzz target: a session backup's manifest as read from the data folder. A
// manifest that parses must hold what its rules promise (a known datastore,
// plain unique names, unique copy numbers) and read back the same after being
// written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "core/backup/backup_manifest.h"
#include "core/folders/datastores.h"
#include "core/folders/safe_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    syncml::host::BackupManifest manifest;
    std::string error;
    if (!syncml::host::ParseManifest(text, manifest, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (syncml::host::FindDatastore(manifest.datastore) == nullptr) std::abort();
    std::set<std::string> names;
    std::set<int> copies;
    for (const auto& e : manifest.entries) {
        if (!syncml::host::IsPlainFileName(e.file) || !names.insert(e.file).second) std::abort();
        if (!e.created && (e.copy < 0 || !copies.insert(e.copy).second)) std::abort();
    }
    syncml::host::BackupManifest again;
    if (!syncml::host::ParseManifest(syncml::host::FormatManifest(manifest), again, error)) std::abort();
    if (again.entries.size() != manifest.entries.size() || again.note != manifest.note ||
        again.timeNs != manifest.timeNs || again.datastore != manifest.datastore)
        std::abort();
    return 0;
}
