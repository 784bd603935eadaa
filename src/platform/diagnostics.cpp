// Per-user diagnostics switch and folder.
#include "platform/diagnostics.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/paths.h"

namespace syncml::platform {

// Only absolute values count: a relative or empty XDG_STATE_HOME falls through to HOME, and with
// neither usable the result is empty, which the helpers below pass on as empty.
std::string StateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return JoinPath(state, "syncml");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return JoinPath(home, ".local/state/syncml");
    return {};
}

std::string DiagnosticsMarkerPath() {
    const std::string state = StateFolder();
    return state.empty() ? std::string() : JoinPath(state, "PleaseLogSyncML.txt");
}

std::string DiagnosticsFolder() {
    const std::string state = StateFolder();
    // Example: XDG_STATE_HOME=/s gives /s/syncml/SyncML/; the trailing slash lets DiagnosticsFile
    // append a bare name.
    return state.empty() ? std::string() : JoinPath(state, "SyncML") + "/";
}

std::string DiagnosticsFile(const std::string& name) {
    const std::string folder = DiagnosticsFolder();
    return folder.empty() ? std::string() : folder + name;
}

bool IsDiagnosticsOn() {
    // With no state folder the marker path is empty, and FileExists rejects empty paths, so
    // diagnostics are off.
    return FileExists(DiagnosticsMarkerPath());
}

}  // namespace syncml::platform
