// File helpers: existence, copy, delete and atomic replacement.
#pragma once

#include <string>

namespace syncml::platform {

// True when a file or folder exists at the exact path; an empty path does not exist.
bool FileExists(const std::string& path);

// Copies a regular file, overwriting the target. False when the source cannot
// be read or the target cannot be written completely.
bool CopyFileOverwrite(const std::string& from, const std::string& to);

// Deletes a file. A missing file is no error: true unless it exists afterwards.
bool DeleteFileIfExists(const std::string& path);

// Renames a file over another in the same folder in one atomic step.
bool ReplaceFile(const std::string& from, const std::string& to);

// Flushes a written file's bytes to the disk before it is renamed into place.
bool SyncFile(int fd);

}  // namespace syncml::platform
