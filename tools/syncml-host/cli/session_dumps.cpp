// Message dump folders per session.
#include "cli/session_dumps.h"

#include <cstdlib>
#include <iostream>
#include <ctime>
#include <system_error>

#include "core/folders/content.h"

namespace syncml::host::cli {

// Gives each session its own dump folder under --dump DIR. Begin names the folder from the current
// UTC time and a label, appending -2, -3 and so on until the name is free. It then creates
// syncml/SyncML and the marker file, and sets XDG_STATE_HOME to the folder for the whole process.
// Attach hooks Begin onto the observer so a folder is begun at each session start it reports.
bool SessionDumps::Begin(const std::string& label, std::string& error) {
    // Without a dump folder nothing is changed and Begin succeeds.
    if (dir_.empty()) return true;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::absolute(dir_, ec);
    std::filesystem::path folder;
    for (int n = 1;; ++n) {
        std::string name = std::string(stamp).append(1, '-').append(label);
        if (n > 1) name.append(1, '-').append(std::to_string(n));  // built by appending: g++ 12 warns falsely on "-" + string
        folder = base / name;
        if (!std::filesystem::exists(folder, ec)) break;
    }
    if (!MakePrivateFolders(folder / "syncml" / "SyncML", ec) ||
        !WriteFileAtomically(folder / "syncml" / "PleaseLogSyncML.txt", "dumps of syncml-host --dump\n", error)) {
        // A message already set by WriteFileAtomically is kept; otherwise the folder error from
        // `ec` is used.
        if (error.empty()) error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    current_ = folder;
    return true;
}

void SessionDumps::Attach(DemoObserver& observer) {
    if (dir_.empty()) return;
    observer.sessionStart = [this](const std::string& datastore, int attempt) {
        std::string error;
        // A follow-up attempt (attempt > 0) gets its own folder: label "contacts" at attempt 1
        // gives "<stamp>-contacts-follow-up".
        if (!Begin(datastore + (attempt > 0 ? "-follow-up" : ""), error))
            std::cerr << "syncml-host: warning: no message dumps for this session: " << error << "\n";
    };
}

}  // namespace syncml::host::cli
