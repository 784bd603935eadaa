// Reading a ".dbx" store file from any path, for diagnosis.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "syncml/store.h"

namespace syncml::host {

struct DbxRecord {
    int handle = -1;
    std::string uid;
    std::string parent;
    int length = 0;
    int state = 0;  // SYNCML_CT_ITEM_STATUS value
    std::string data;
};

struct DbxContent {
    std::string anchor;
    std::vector<DbxRecord> records;
};

enum class DbxRead { Ok, Missing, Damaged };

// Reads the store file at `path`. Damaged: the file is not a valid store
// (empty anchor, bad record, cut short); `content` then holds the anchor and
// the complete records read before the damage.
DbxRead ReadDbxFile(const std::filesystem::path& path, DbxContent& content);

// The name of a state: "synced", "add pending", ...
const char* StateName(int state);

}  // namespace syncml::host
