// The contacts store as the session tests read it: its file and backup under a
// test home, its items as stored or as the phone's data, the items and anchor
// of a file on disk, and items put in place before a session.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_home.h"
#include "syncml/store.h"

namespace syncml::test {

// The contacts store file and its backup under a test home's data folder.
std::filesystem::path StoreFile(const TempHome& home);
std::filesystem::path BackupFile(const TempHome& home);

// Calls `visit(uid, handle, data)` for every item a store holds, its data exactly as stored.
void ForEachItem(CSyncMLDB_CT& store,
                 const std::function<void(const std::string& uid, int handle, const std::string& data)>& visit);
// The text without the one zero byte the parser leaves at the end of a value.
std::string Strip(const std::string& s);
// uid -> data of the items a store holds, exactly as stored.
std::map<std::string, std::string> Contents(CSyncMLDB_CT& store);
// uid -> data of the items a store holds, terminators removed (to compare with the phone).
std::map<std::string, std::string> Data(CSyncMLDB_CT& store);

// What a store file holds, read through a fresh store: its items (terminators
// removed) and anchor. False when the file is missing or does not load.
struct FileContents {
    std::map<std::string, std::string> items;
    std::string anchor;
};
bool ReadStoreFile(const std::filesystem::path& file, FileContents& out);
// The items of the backup file exactly as stored (and its anchor); a failed
// expectation when it does not load.
std::map<std::string, std::string> BackupContents(const TempHome& home, std::string* anchor = nullptr);

// Puts items into a store in state 1 under the given uids and sets its anchor.
void Seed(CSyncMLDB_CT& store, const std::vector<std::pair<std::string, std::string>>& items, const char* anchor);

}  // namespace syncml::test
