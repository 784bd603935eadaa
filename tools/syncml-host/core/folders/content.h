// Item content as the host tool handles it: the content hash that detects
// changes, the clean-up of data coming from the phone, and whole-file reading
// and atomic writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/folders/datastores.h"

namespace syncml::host {

// Size plus 64-bit FNV-1a of the bytes. Used only to notice changes between
// sessions, never as a security measure.
struct ContentHash {
    std::uint64_t size = 0;
    std::uint64_t fnv = 0;
    bool operator==(const ContentHash&) const = default;
};

ContentHash HashContent(std::string_view bytes);
// "<size>:<16 hex digits>", the form kept in the index.
std::string HashText(const ContentHash& hash);
// Parses HashText's form; false on anything else.
bool ParseHashText(std::string_view text, ContentHash& hash);

// The content of an item as it is kept in a file. Text items the phone sends
// end with the zero byte the message parser counts into their length; that one
// trailing zero is dropped so that files stay clean text. Binary items are
// kept as they are.
std::string ItemContent(const DatastoreInfo& datastore, std::string_view data);
// The same bytes as ItemContent, as a view into `data` (no copy).
std::string_view ItemContentView(const DatastoreInfo& datastore, std::string_view data);

// Files larger than this are not taken as items (the store counts in int).
constexpr std::uintmax_t kMaxItemFileSize = 64u * 1024 * 1024;

// Reads a whole regular file of at most kMaxItemFileSize bytes. A symbolic
// link is refused unless followLinks. false with a one-line reason in `error`.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string& error, bool followLinks = false);
// ReadWholeFile for the file `name` of an open folder (its descriptor
// `folderFd`, its path `folder` for messages); a link is refused.
bool ReadFileIn(int folderFd, const std::filesystem::path& folder, const std::string& name, std::string& out,
                std::string& error);

// Writes the bytes to "<folder>/.<name>.tmp", flushes them to disk and renames
// the temporary file over `path`, so that a reader sees either the old or the
// new file, never a part. The temporary file is created fresh and exclusively
// (O_CREAT|O_EXCL|O_NOFOLLOW: never through a file or link that was already
// at its name; a leftover there is unlinked first), with mode 0600, or the
// tighter mode of the file at `path`, whatever the umask. false with a
// one-line reason in `error` (the old file, if any, is then unchanged).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// The first half of WriteFileAtomically: creates "<folder>/.<name>.tmp" as it
// does and writes the bytes to it, without flushing. The open descriptor, with
// the temporary file's path in `temp`; -1 with a one-line reason in `error`
// (no temporary file is then left).
int WriteTempFile(const std::filesystem::path& path, std::string_view bytes, std::filesystem::path& temp,
                  std::string& error);

// Creates a folder and the missing ones above it, each 0700 whatever the
// umask (folders that exist keep their mode). false with `ec` set.
bool MakePrivateFolders(const std::filesystem::path& folder, std::error_code& ec);

}  // namespace syncml::host
