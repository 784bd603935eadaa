// `syncml-host restore`: lists the session backups of a data folder, or puts
// a datastore folder back as it was before one of them.
#include <ctime>
#include <iomanip>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/backup/backup_list.h"
#include "core/backup/folder_restore.h"
#include "core/folders/folder_lock.h"

namespace syncml::host::cli {
namespace {

// An empty id selects listing; any other id selects restore.
struct RestoreOptions {
    std::string data, id;
    bool json = false;
};

// Nanoseconds since the epoch to local "YYYY-MM-DD HH:MM:SS"; the integer division drops the
// fraction, e.g. 1'700'000'000'900'000'000 gives second 1'700'000'000, and the 19 characters plus
// NUL fit the 32-byte buffer.
std::string LocalTime(std::int64_t timeNs) {
    const std::time_t seconds = static_cast<std::time_t>(timeNs / 1'000'000'000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Lists without taking the folder lock; JSON gives the raw timeNs, text gives the local time.
int List(const RestoreOptions& o) {
    const std::vector<BackupInfo> backups = ListBackups(o.data);
    if (o.json) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& b : backups)
            list.push_back({{"id", b.id}, {"datastore", b.manifest.datastore}, {"timeNs", b.manifest.timeNs},
                            {"note", b.manifest.note}, {"kept", b.kept}, {"created", b.created}, {"bytes", b.bytes}});
        PrintJson({{"data", o.data}, {"backups", list}});
        return 0;
    }
    // This message is for text only; JSON prints an empty array.
    if (backups.empty()) {
        std::cout << "no session backups in " << o.data << "\n";
        return 0;
    }
    for (const auto& b : backups) {
        // The id is padded to 34 columns and the datastore to 10, so the columns line up.
        std::cout << std::left << std::setw(34) << b.id << LocalTime(b.manifest.timeNs) << "  " << std::setw(10)
                  << b.manifest.datastore << b.kept << " kept, " << b.created << " created  (" << b.manifest.note
                  << ")\n";
    }
    std::cout << "\nsyncml-host restore --data " << o.data << " ID puts a datastore folder back as it was before ID\n";
    return 0;
}

// The folder lock is taken first, so a serve or sync already holding the folder makes restore fail
// before anything is written.
int Restore(const RestoreOptions& o) {
    FolderLock lock;
    std::string error;
    if (!lock.Acquire(o.data, "syncml-host restore", error)) return Fail("restore", error);
    RestoreReport r;
    if (!RestoreBefore(o.data, o.id, r, error)) return Fail("restore", error);
    if (o.json) {
        PrintJson({{"data", o.data}, {"datastore", r.datastore}, {"undone", r.undone}, {"written", r.written},
                   {"removed", r.removed}, {"backup", r.backupId}});
        return 0;
    }
    // "session" gains an "s" unless exactly one was undone: 1 gives "1 session undone", 2 gives "2
    // sessions undone".
    std::cout << r.datastore << ": back as before " << o.id << " (" << r.undone.size() << " session"
              << (r.undone.size() == 1 ? "" : "s") << " undone): " << r.written.size() << " files written, "
              << r.removed.size() << " removed\n";
    for (const auto& f : r.written) std::cout << "  written  " << f << "\n";
    for (const auto& f : r.removed) std::cout << "  removed  " << f << "\n";
    // Printed only when the restore reports a backup id.
    if (!r.backupId.empty()) std::cout << "what this changed is kept in backup " << r.backupId << "\n";
    std::cout << "the next sync sends these changes to the phone\n";
    return 0;
}

}  // namespace

void AddRestoreCommand(CLI::App& app, Action& action) {
    auto o = std::make_shared<RestoreOptions>();
    CLI::App* restore = app.add_subcommand(
        "restore", "List the backups of the sessions of a PC folder, or put a datastore folder back as it was "
                   "before one of them");
    restore->add_option("--data", o->data, "The PC folder")->required();
    restore->add_option("ID", o->id, "The backup (as listed) to go back before; without it the backups are listed");
    restore->add_flag("--json", o->json, "Print as JSON");
    // A given ID chooses restore; without one the backups are listed.
    restore->callback([o, &action] { action = [o] { return o->id.empty() ? List(*o) : Restore(*o); }; });
}

}  // namespace syncml::host::cli
