// Where diagnostic dumps and logs go, and whether they are switched on.
//
// Diagnostics are on while the marker file exists; the dumps and logs are
// written into the diagnostics folder, which the library never creates (when it
// is missing nothing is written). Both are per-user paths:
//   marker: $XDG_STATE_HOME/syncml/PleaseLogSyncML.txt
//   folder: $XDG_STATE_HOME/syncml/SyncML/
// with $HOME/.local/state standing in for an unset $XDG_STATE_HOME.
#pragma once

#include <string>

namespace syncml::platform {

// $XDG_STATE_HOME/syncml (or $HOME/.local/state/syncml); empty when neither is set.
std::string StateFolder();

// Full path of the marker file that switches diagnostics on.
std::string DiagnosticsMarkerPath();

// The diagnostics folder, with a trailing '/'.
std::string DiagnosticsFolder();

// Full path of a file in the diagnostics folder.
std::string DiagnosticsFile(const std::string& name);

// True when the marker file exists; tested afresh on every call.
bool IsDiagnosticsOn();

}  // namespace syncml::platform
