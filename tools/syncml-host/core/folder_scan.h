// Scanning a datastore folder: the files that are items, with their content.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/content.h"
#include "core/datastores.h"

namespace syncml::host {

struct ScannedFile {
    std::string name;     // bare file name
    std::string content;  // the whole file
    ContentHash hash;     // FileContentHash(content)
};

struct SkippedFile {
    std::string name;
    std::string reason;
};

struct FolderScan {
    std::vector<ScannedFile> files;    // sorted by name
    std::vector<SkippedFile> skipped;  // item-like files left out, and why
};

// The hash the tool compares: of the content as a file keeps it (ItemContent).
ContentHash FileContentHash(const DatastoreInfo& datastore, std::string_view content);

// "<data folder>/<datastore name>"
std::filesystem::path DatastoreFolder(const std::filesystem::path& dataDir, const DatastoreInfo& datastore);

// Reads every item file of the folder: regular files (symbolic links are not
// followed) directly inside it whose name is plain (IsPlainFileName) and ends
// with the datastore's extension (in any case) when it has one. Empty files,
// files over kMaxItemFileSize and unreadable files are listed in `skipped`.
// A missing folder scans as empty. false with `error` set when the folder
// exists but cannot be listed.
bool ScanFolder(const std::filesystem::path& folder, const DatastoreInfo& datastore, FolderScan& scan,
                std::string& error);

}  // namespace syncml::host
