// A folder file that holds several cards or calendar items (an "export all"
// file) taken as several items: each goes to a file of its own, in the PC's
// form and named after the item, and the original is kept beside them as
// "<name>.split", which the scan passes over.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/folders/datastores.h"

namespace syncml::host {

struct SplitResult {
    std::vector<std::string> files;     // the new files' names
    std::vector<std::string> contents;  // their bytes, in the same order
    std::string note;                   // one line for the user
};

// true when `bytes` (the file `name` of `folder`) held several items and was
// split; false with `result.note` empty when it holds one (or is no card or
// calendar), false with the note set when the split could not be written
// (the file is then left as it is).
bool SplitSeveral(const std::filesystem::path& folder, const DatastoreInfo& datastore, const std::string& name,
                  const std::string& bytes, SplitResult& result);

}  // namespace syncml::host
