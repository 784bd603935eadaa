// The manifest of one session backup: which files of a datastore folder the
// session was about to overwrite or remove (their old content is kept next
// to the manifest) and which files it created.
//
// File format (text, one record a line, fields separated by one tab; file
// names and the note percent-encoded as in the folder index):
//   syncml-host-backup 1
//   datastore <name>
//   time <ns since the epoch>
//   note <what made the backup>
//   kept <copy number> <file name>     the old content is in files/<copy number>
//   new <file name>                     the session created this file
//   end <number of kept and new lines>
// Names are plain file names, each at most once; copy numbers are unique.
// Anything else makes the whole manifest unusable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace syncml::host {

struct BackupEntry {
    std::string file;  // bare name in the datastore folder
    bool created = false;  // true: "new" (restore removes it); false: "kept"
    int copy = -1;         // kept: the number of its copy
};

struct BackupManifest {
    std::string datastore;
    std::int64_t timeNs = 0;
    std::string note;
    std::vector<BackupEntry> entries;
};

// Manifests larger than this are not read.
constexpr std::uintmax_t kMaxManifestSize = 16u * 1024 * 1024;

std::string FormatManifest(const BackupManifest& manifest);
// false with a one-line reason when the text breaks the format.
bool ParseManifest(std::string_view text, BackupManifest& manifest, std::string& error);

}  // namespace syncml::host
