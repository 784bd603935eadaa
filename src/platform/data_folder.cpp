// The exported per-thread store folder setting.
#include "syncml/data_folder.h"

#include "platform/paths.h"

// Null or empty clears this thread's setting, so lookups fall back to the environment variables.
int SyncMLSetThreadDataFolder(const char* folder) {
    if (folder == nullptr || folder[0] == 0) {
        syncml::platform::SetThreadAppDataFolder({});
        return 1;
    }
    // A relative path is refused; the earlier setting stays.
    if (folder[0] != '/') return 0;
    syncml::platform::SetThreadAppDataFolder(folder);
    return 1;
}
