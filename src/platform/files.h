// File helpers: existence, copy, delete, atomic replacement and the private,
// exclusive creation of the files a session writes.
#pragma once

#include <string>

namespace syncml::platform {

// True when a file or folder exists at the exact path; an empty path does not exist.
bool FileExists(const std::string& path);

// Copies a regular file to a fresh file at `to` (made by CreateFreshFile with
// the mode PrivateModeFor(from)). False when the source
// cannot be read or the target cannot be written completely; a target left
// half written is removed.
bool CopyFileOverwrite(const std::string& from, const std::string& to);

// The mode of a file that replaces the one at `path`: 0600 (read and write for
// the user alone), or the mode of the file there when that is tighter.
unsigned PrivateModeFor(const std::string& path);

// Opens a new file for writing that nothing else can have prepared: it is
// created with O_CREAT|O_EXCL|O_NOFOLLOW, so an existing file or a symbolic
// link at the name is never opened or followed. A leftover there (the
// temporary file of a process that was killed, or a link someone planted) is
// unlinked first (which never touches a link's target); when the name is
// taken again at once the call fails. The file gets exactly `mode`, whatever
// the umask. The descriptor, or -1 with errno set.
int CreateFreshFile(const std::string& path, unsigned mode);

// Deletes a file. A missing file is no error: true unless it exists afterwards.
bool DeleteFileIfExists(const std::string& path);

// Renames a file over another in the same folder in one atomic step.
bool ReplaceFile(const std::string& from, const std::string& to);

// Flushes a written file's bytes to the disk before it is renamed into place.
bool SyncFile(int fd);

}  // namespace syncml::platform
