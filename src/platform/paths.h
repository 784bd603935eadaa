// Folder and path helpers: where stores and temporary files live, and the small
// path operations (folder of a path, recursive folder creation, joining).
#pragma once

#include <string>

namespace syncml::platform {

// The per-user application-data folder: the calling thread's override when it
// set one, else $XDG_DATA_HOME, else $HOME/.local/share. Empty when none of
// them gives an absolute folder.
std::string AppDataFolder();

// Makes AppDataFolder() answer `folder` on the calling thread only, so that a
// host serving several phones at once keeps each session's store files in a
// folder of its own. An empty folder (or one that is not absolute) removes the
// override. Other threads and the environment are not touched.
void SetThreadAppDataFolder(const std::string& folder);

// The temporary folder with a trailing '/': $TMPDIR, else "/tmp/".
std::string TempFolder();

// The folder part of a path: everything before the last '/'. With
// keepSeparator the '/' itself is kept. Empty when the path has no '/'.
std::string FolderOfPath(const std::string& path, bool keepSeparator);

// Creates a folder and every missing folder above it, each with mode 0700
// whatever the umask (folders that exist are left as they are). True when the
// folder exists afterwards.
bool MakeDir(const std::string& folder);

// Joins a folder and a relative path with exactly one '/' between them.
// Backslashes in the relative path are taken as separators. An empty folder
// gives the relative path alone.
std::string JoinPath(const std::string& folder, const std::string& relative);

}  // namespace syncml::platform
