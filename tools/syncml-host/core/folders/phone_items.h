// The folder's side of the phone's items after a session: each written in
// the PC's form with the hash its file then has, and the phone's items of a
// slow sync paired with the folder's files by field.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/folders/content.h"
#include "core/folders/datastores.h"

namespace syncml::host {

// The hash each file written by a session has (FileContentHash), by file name.
using WrittenHashes = std::unordered_map<std::string, ContentHash>;

// The bytes of the file `name` for the phone's item `phoneContent` (ToPcForm,
// merged into pcCopy), with the file's hash noted in `written`. false when
// the file already holds exactly those bytes (nothing to write).
bool PcFormFor(const DatastoreInfo& datastore, const std::string& name, std::string_view phoneContent,
               const std::string* pcCopy, bool newUid, std::string& bytes, WrittenHashes& written);

// True when the file's bytes have the hash a session noted for them before
// the phone's capabilities were known (the hash of the bytes as they are).
bool FileWasWrittenAs(const DatastoreInfo& datastore, std::string_view bytes, const ContentHash& hash);

// Pairs the phone's items with files of the folder that hold the same item
// in another serialisation. The files are read when first needed.
class FieldMatcher {
public:
    FieldMatcher(const DatastoreInfo& datastore, std::filesystem::path folder)
        : datastore_(datastore), folder_(std::move(folder)) {}
    void Add(const std::string& file) { files_.push_back(file); }
    // The file holding the same item as `item` among those added and not yet
    // taken (it is then taken), or nullopt.
    std::optional<std::string> Take(std::string_view item);

private:
    const DatastoreInfo& datastore_;
    std::filesystem::path folder_;
    std::vector<std::string> files_;
    bool read_ = false;
    std::multimap<std::string, std::string> byKey_;
};

}  // namespace syncml::host
