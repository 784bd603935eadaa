// The host tool's index of one datastore folder: which file stands for which
// store item, and the content hash the file had after the last good session.
//
// File format (text, UTF-8, one record a line, fields separated by one tab):
//   syncml-host-index 2
//   anchor <anchor>
//   item <handle> <size>:<fnv64 hex> <mtime ns> <file name>
//   ...
//   end <number of item lines> <fnv64 hex of every byte before this line>
// The anchor and file names are percent-encoded ('%', tab, line breaks and
// every byte below 0x20 or 0x7f as %XX). Handles are > 0 and unique, file
// names are bare names (IsPlainFileName) and unique. A file that breaks any of
// these rules, lacks its end line or fails its checksum is corrupt and is not
// used at all. Written whole to a temporary file and renamed into place.
// The mtime is the file's modification time (ns since the epoch) when it was
// last read, 0 when unknown or too recent to be trusted: a file whose size
// and mtime are still those is not read again (its hash is the index's).
// Version 1 files (items without the mtime) are read as with mtime 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/folders/content.h"
#include "core/folders/datastores.h"

namespace syncml::host {

struct IndexEntry {
    std::string file;  // bare file name inside the datastore folder
    int handle = -1;   // the store item's handle
    ContentHash hash;  // of the file content after the last good session
    std::int64_t mtimeNs = 0;  // see the file format above
};

struct FolderIndex {
    std::string anchor;  // the store's anchor after the session that wrote this index
    std::vector<IndexEntry> entries;
};

enum class IndexLoad { Loaded, Missing, Corrupt };

// "<data folder>/.syncml-host/<datastore>.index"
std::filesystem::path IndexPath(const std::filesystem::path& dataDir, const DatastoreInfo& datastore);

// Reads an index. Missing: no file (index left empty). Corrupt: the file is
// unreadable or breaks the format; `error` says why and the index is left
// empty. Loaded: `index` holds the file's content.
IndexLoad LoadIndex(const std::filesystem::path& path, FolderIndex& index, std::string& error);

// The file content of an index, as SaveIndex writes it.
std::string FormatIndex(const FolderIndex& index);

// The index's encoding of a text field (also used by other files of the tool
// folder): '%', and bytes below 0x20 and 0x7f, as %XX (upper-case hex).
void PercentEncodeTo(std::string& out, std::string_view text);
// Undoes PercentEncodeTo; false on a raw control byte or a bad escape.
bool PercentDecode(std::string_view text, std::string& out);
// The tab-separated fields of a line, in `fields` (reused from line to line).
void SplitTabs(std::string_view line, std::vector<std::string_view>& fields);

// Writes the index atomically, creating its folder. false with `error` set
// when it cannot be written (the previous file is then unchanged).
bool SaveIndex(const std::filesystem::path& path, const FolderIndex& index, std::string& error);

}  // namespace syncml::host
