// The demo: the sample folder, the simulated phone and the sessions with it.
#include "core/simulator/demo.h"

#include <algorithm>
#include <system_error>

#include "core/session/agent_runner.h"
#include "core/folders/folder_lock.h"
#include "core/simulator/demo_phone.h"
#include "core/session/session_driver.h"

namespace syncml::host {
namespace {

namespace fs = std::filesystem;

bool FolderIsEmpty(const fs::path& data) {
    std::error_code ec;
    // A path that does not exist counts as empty, so RunDemo creates the sample folder there.
    if (!fs::exists(data, ec)) return true;
    return fs::is_directory(data, ec) && fs::directory_iterator(data, ec) == fs::directory_iterator();
}

// One datastore: a session, and a follow-up session when the first left
// files that the phone does not have yet (after a slow sync the folder's
// own items go out as additions of the next session).
void SyncWithPhone(const fs::path& data, const DatastoreInfo& datastore, const char* phoneUri,
                   syncml::sim::SimulatedPhone& phone, const fs::path& stateFile, const DemoObserver& observer,
                   DemoDatastoreResult& r) {
    r.name = datastore.name;
    r.storeFile = StorePath(datastore.kind);
    r.indexFile = data / ".syncml-host" / (std::string(datastore.name) + ".index");
    // This is decided before any session runs, since the session writes the index file.
    r.firstSync = !fs::exists(r.indexFile);
    // The sink captures r by reference and tags each progress report with the datastore's name.
    phone.SetProgressSink([&](const SSyncMLProgress& p) {
        if (observer.progress) observer.progress(r.name, p);
    });
    // At most two sessions: the second runs only when the first left pending files.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!phone.BeginPhoneSession(phoneUri)) {
            r.error = "the simulated phone has no datastore " + std::string(phoneUri);
            return;
        }
        if (observer.sessionStart) observer.sessionStart(r.name, attempt);
        if (observer.note)
            observer.note(r.name + ": " + (attempt ? "follow-up session" : "session") + " with the simulated phone");
        // An empty name selects the first profile of the table; each attempt gets a new runner
        // around the phone's transport.
        AgentRunner runner(*FindProfile("", r.error), phone.CallBack(), false);
        DatastoreSyncReport report;
        std::string error;
        const bool ok = SyncDatastore(runner, data, datastore, report, error);
        r.sessions++;
        // Only the first session shows whether the pair started with a slow sync.
        if (attempt == 0) r.slowSync = report.outcome.slowSync;
        const auto& log = phone.Log();
        r.messagesToPhone += log.MessagesFromPc();
        r.messagesFromPhone += log.MessagesFromPhone();
        r.bytesToPhone += log.BytesFromPc();
        r.bytesFromPhone += log.BytesFromPhone();
        std::string saveError;
        // The phone's state is saved even after a failed session. A save error is reported only
        // when the session itself succeeded; otherwise the session's error is kept.
        if (!SaveDemoPhone(stateFile, phone, saveError) && ok) {
            r.error = saveError;
            return;
        }
        if (!ok) {
            r.error = error;
            return;
        }
        if (!phone.SessionComplete()) {
            r.error = "the simulated phone did not see the session complete";
            return;
        }
        AddSessionReport(report, r);
        // pending is replaced, not accumulated, by each report, so it reflects only the latest
        // session.
        if (r.pending.empty()) break;
    }
    auto store = MakeStore(datastore.kind);
    // The anchor is read from the store file as the last session saved it; it stays empty if the
    // file cannot be loaded.
    if (store->Load() == 1) r.anchor = store->GetLastAnchor();
}

void Add(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

void AddSessionReport(const DatastoreSyncReport& report, DemoDatastoreResult& r) {
    // What reached the phone, not what was entered: an addition a slow sync
    // paired with another item is sent again later and counts then.
    r.sentAdded += report.finish.sentAdded;
    // The counters and lists accumulate over the first session and the follow-up.
    r.sentChanged += report.finish.sentModified;
    r.sentDeleted += report.finish.sentDeleted;
    r.received += static_cast<int>(report.finish.written.size());
    r.deletedOnPc += static_cast<int>(report.finish.removed.size());
    r.matched += report.finish.matched;
    Add(r.written, report.finish.written);
    Add(r.removed, report.finish.removed);
    Add(r.conflicts, report.finish.conflicts);
    Add(r.notes, report.plan.notes);
    r.pending = report.finish.pending;
    // The mode comes from the first session reported; the follow-up does not overwrite it.
    if (r.mode == 0) r.mode = SessionMode(report.outcome);
    for (const PlannedItem& item : report.plan.items) {
        if (item.kind == PlanKind::Added) r.sentAddedFiles.push_back(item.file);
        if (item.kind == PlanKind::Modified) r.sentChangedFiles.push_back(item.file);
        if (item.kind == PlanKind::Deleted) r.sentDeletedFiles.push_back(item.file);
    }
    // A file the folder held before the session was changed by the phone; any other is new.
    for (const std::string& file : report.finish.written) {
        // The folder's files as scanned before the session decide the split. For example, if
        // "a.vcf" was scanned and "b.vcf" was not, both written by the phone, "a.vcf" is counted
        // as changed and "b.vcf" as added.
        const bool existed = std::any_of(report.plan.files.begin(), report.plan.files.end(),
                                         [&](const ScannedFile& f) { return f.name == file; });
        (existed ? r.phoneChangedFiles : r.phoneAddedFiles).push_back(file);
    }
    // A datastore is marked ok only once a session report has been added.
    r.ok = true;
}

bool DemoResult::Ok() const {
    for (const auto& d : datastores) {
        if (!d.ok) return false;
    }
    // An empty result does not count as success.
    return !datastores.empty();
}

fs::path DemoPhoneStatePath(const fs::path& data) {
    return data / ".syncml-host" / "demo-phone.json";
}

bool RunDemo(const fs::path& data, const DemoObserver& observer, DemoResult& result, std::string& error) {
    result = {};
    result.data = data;
    // Only an empty or missing path gets the sample folder; an existing non-empty path must be a
    // folder.
    if (FolderIsEmpty(data)) {
        if (!MakeSampleFolder(data, error)) return false;
        result.sampleCreated = true;
        if (observer.note) observer.note("created a sample folder " + data.string());
    } else if (!fs::is_directory(data)) {
        error = data.string() + " is not a folder";
        return false;
    }
    FolderLock lock;
    if (!lock.Acquire(data, "syncml-host demo", error)) return false;
    // This sets the store location for the whole process; it comes before the first MakeStore call
    // so the stores land in this data folder.
    if (!UseStoresOf(data, error)) return false;
    result.phoneState = DemoPhoneStatePath(data);
    syncml::sim::SimulatedPhone phone;
    if (!LoadDemoPhone(result.phoneState, phone, error)) return false;
    // Each datastore is paired with the phone's URI for it. A datastore's failure is kept in its
    // own result, and RunDemo still returns true; DemoResult::Ok tells whether all datastores
    // succeeded.
    const std::pair<const char*, const char*> pairs[] = {{"contacts", "./contacts"}, {"calendar", "./calendar"}};
    for (const auto& [name, uri] : pairs) {
        result.datastores.emplace_back();
        SyncWithPhone(data, *FindDatastore(name), uri, phone, result.phoneState, observer, result.datastores.back());
    }
    return true;
}

}  // namespace syncml::host
