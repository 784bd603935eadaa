// What one session did, as kept in the session history: when, with whom, the
// datastores with their mode, result (with the reason in words), counts and
// the items added, changed and deleted each way by file name. The same record
// comes from demo, sync and serve.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/simulator/demo.h"

namespace syncml::host {

struct ItemNames {
    std::vector<std::string> added, changed, deleted;
};

struct ItemCounts {
    int added = 0, changed = 0, deleted = 0;
};

struct DatastoreRecord {
    std::string name;
    std::string mode;  // slow, two-way, one-way-from-phone, refresh-from-phone, one-way-from-pc, refresh-from-pc
    bool ok = false;
    std::string error;  // why it failed, in words
    ItemCounts toPhoneCount, fromPhoneCount;
    ItemNames toPhone, fromPhone;  // by file name, at most kMaxNamesKept each
    int matched = 0;               // found equal on both sides
    std::vector<std::string> conflicts;
    int messagesToPhone = 0, messagesFromPhone = 0;
};

struct SessionRecord {
    std::string id;       // the file's name without .json: YYYYMMDD-HHMMSS-N (UTC)
    std::string time;     // ISO 8601, UTC
    std::string command;  // demo, sync or serve
    std::string peer;     // the phone: its address and, when known, its device id
    bool ok = false;
    std::string result;  // "ok", or what failed and why
    std::vector<DatastoreRecord> datastores;
};

// Lists of names longer than this are cut (the counts stay whole).
constexpr std::size_t kMaxNamesKept = 500;
constexpr std::size_t kMaxTextKept = 1024;  // bytes of an error or a conflict line
constexpr std::size_t kMaxDatastoresKept = 32;

// The words of a sync mode (200..205); "" for 0.
const char* SyncModeWords(int mode);

// A record of a session from its datastores' results; time and id are set when it is saved.
SessionRecord MakeSessionRecord(const std::string& command, const std::string& peer,
                                const std::vector<DemoDatastoreResult>& datastores);

nlohmann::json RecordJson(const SessionRecord& record);
// Reads a record back, taking only fields of the right type and within the
// limits above. false with `error` when it is not a record.
bool RecordFromJson(const nlohmann::json& json, SessionRecord& record, std::string& error);

}  // namespace syncml::host
