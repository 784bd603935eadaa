// Whole-file reading and crash-safe replacement of a store file.
#pragma once

#include <string>

namespace syncml::platform {

// Suffix of the temporary file that Save writes beside the store file before
// renaming it into place ("SyncMLDB_CT.dbx.tmp").
inline constexpr const char* kTempSuffix = ".tmp";

// Reads a whole regular file into `bytes`. False when it cannot be opened or
// read (then `bytes` is unspecified).
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Writes `bytes` to a fresh file path + kTempSuffix (created exclusively,
// never through an existing file or link; mode 0600, or the tighter mode of
// the file at `path`), flushes it to the disk and renames it over `path`. True only when every step succeeded; on any failure the
// temporary file is removed and the file at `path` is left as it was.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace syncml::platform
