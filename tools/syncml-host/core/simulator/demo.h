// `syncml-host demo`: complete two-way sessions between a PC folder and the
// built-in simulated phone (tools/phone_sim), for contacts and calendar, with
// no phone and no network. The simulated phone's own items, change log and
// anchors are kept in DIR/.syncml-host/demo-phone.json, so that a second run
// on the same folder is incremental.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "syncml/callback.h"

namespace syncml::host {

struct DemoDatastoreResult {
    std::string name;                 // "contacts", "calendar"
    bool ok = false;
    std::string error;                // when !ok
    bool firstSync = false;           // no earlier session for this folder
    bool slowSync = false;            // the first session of this run was a slow sync
    int sessions = 0;                 // a follow-up session sends files the phone did not have yet
    int sentAdded = 0, sentChanged = 0, sentDeleted = 0;  // PC -> phone
    int received = 0, deletedOnPc = 0;                    // phone -> PC: files written, removed
    int matched = 0;                  // items found equal on both sides (slow sync)
    int messagesToPhone = 0, messagesFromPhone = 0;
    std::size_t bytesToPhone = 0, bytesFromPhone = 0;
    std::string anchor;               // the store's anchor after the run
    std::vector<std::string> written, removed, conflicts, pending;
    int mode = 0;                     // the first session's sync mode (200..205)
    // Items by file name: PC -> phone as entered, phone -> PC as written.
    std::vector<std::string> sentAddedFiles, sentChangedFiles, sentDeletedFiles;
    std::vector<std::string> phoneAddedFiles, phoneChangedFiles;
    std::vector<std::string> notes;  // files of several items split
    std::filesystem::path storeFile, indexFile;
};

struct DemoResult {
    std::filesystem::path data;
    bool sampleCreated = false;
    std::filesystem::path phoneState;
    std::vector<DemoDatastoreResult> datastores;
    bool Ok() const;
};

struct DemoObserver {
    std::function<void(const std::string& datastore, const SSyncMLProgress&)> progress;
    std::function<void(const std::string& line)> note;  // one line per step
    // Called before each session of a datastore (attempt 1: the follow-up session).
    std::function<void(const std::string& datastore, int attempt)> sessionStart;
};

// Adds a good session's counts and file lists to a datastore's result (ok from then on).
struct DatastoreSyncReport;
void AddSessionReport(const DatastoreSyncReport& report, DemoDatastoreResult& result);

// The file that keeps the simulated phone's state for a data folder.
std::filesystem::path DemoPhoneStatePath(const std::filesystem::path& data);

// Creates a sample folder (three contacts, three calendar events) when
// `data` does not exist or is empty, then syncs contacts and calendar with the
// simulated phone. false with `error` when the folder or the phone's state
// cannot be used; a failed session is reported in its datastore's result.
bool RunDemo(const std::filesystem::path& data, const DemoObserver& observer, DemoResult& result, std::string& error);

}  // namespace syncml::host
