// Scanning a datastore folder: the files that are items, with their content.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/folders/content.h"
#include "core/folders/datastores.h"

namespace syncml::host {

struct ScannedFile {
    std::string name;     // bare file name
    std::string content;  // the file as it goes to the phone (ToPhoneForm; empty when the hash was known: not read)
    ContentHash hash;     // of that content
    // The file's modification time (ns) when scanned, 0 when it was too
    // recent to vouch for the content later (see KnownFile).
    std::int64_t mtimeNs = 0;
};

// What the index knows of a file: its size and modification time when it
// was last read, and its hash then. A file that still has that size and
// time is not read again.
struct KnownFile {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;  // 0: unknown, the file is read
    ContentHash hash;
};
// The files an index vouches for, by name.
using KnownFiles = std::unordered_map<std::string, KnownFile>;

struct SkippedFile {
    std::string name;
    std::string reason;
};

struct FolderScan {
    std::vector<ScannedFile> files;    // sorted by name
    std::vector<SkippedFile> skipped;  // item-like files left out, and why
    std::vector<std::string> notes;    // files of several items split, one line each
};

// The hash the tool compares: of the content as the file goes to the phone
// (ToPhoneForm, then ItemContent).
ContentHash FileContentHash(const DatastoreInfo& datastore, std::string_view content);

// "<data folder>/<datastore name>"
std::filesystem::path DatastoreFolder(const std::filesystem::path& dataDir, const DatastoreInfo& datastore);

// Reads every item file of the folder: regular files (symbolic links are not
// followed) directly inside it whose name is plain (IsPlainFileName) and ends
// with the datastore's extension (in any case) when it has one. Empty files,
// files over kMaxItemFileSize and unreadable files are listed in `skipped`.
// A missing folder scans as empty. false with `error` set when the folder
// exists but cannot be listed.
// `known` (by file name, may be null): files whose size and modification
// time are the known ones are not read; their hash is the known one. A file
// modified less than two seconds before the scan gets mtimeNs 0 (a change
// within the same clock tick would not show in its time).
// A modification time that a scan from now on trusts at once (it lies
// before the margin above). The files the tool writes itself get it, so that
// they need not be read again and any later change of one shows in its time.
std::int64_t TrustedStampNs();

bool ScanFolder(const std::filesystem::path& folder, const DatastoreInfo& datastore, FolderScan& scan,
                std::string& error, const KnownFiles* known = nullptr);

}  // namespace syncml::host
