// `syncml-host sessions [--json]` and `syncml-host show SESSION [--json]`:
// the session history of a data folder (core/history/session_history.h).
#include <iostream>
#include <memory>

#include "cli/history_view.h"
#include "cli/output.h"
#include "core/config/host_config.h"
#include "core/history/session_history.h"
#include "core/text/log_escape.h"

namespace syncml::host::cli {
namespace {

// Reads and prints the session history of a data folder for the `sessions` and `show`
// sub-commands, and supplies RecordSession and DataFolderOf to other commands. AddHistoryCommands
// registers both sub-commands on one shared HistoryOptions. The chosen one's callback sets
// `action` to a closure that later calls Sessions or Show with the parsed options. Both first
// resolve the folder with DataFolderOf, taking --data as given or else the "data" value of the
// named set-up in the config file. They then print either JSON built by RecordJson or a text form,
// in which peer, result, names and errors go through LogText or LogField.
struct HistoryOptions {
    std::string data, setup, session;
    bool json = false;
};

// Prints one direction's three counts, then every item name under its kind, in the order added,
// changed, deleted.
void PrintWay(const char* title, const ItemCounts& c, const ItemNames& n) {
    std::cout << "  " << title << c.added << " added, " << c.changed << " changed, " << c.deleted << " deleted\n";
    const std::pair<const char*, const std::vector<std::string>*> lists[] = {
        {"added", &n.added}, {"changed", &n.changed}, {"deleted", &n.deleted}};
    for (const auto& [what, names] : lists) {
        // The padding lines the names up in one column: "added" (5 characters) plus four spaces
        // and "changed" or "deleted" (7) plus two both make 9.
        for (const std::string& name : *names) std::cout << "    " << what << (what[0] == 'a' ? "    " : "  ")
                                                         << LogText(name) << "\n";
    }
}

void PrintRecord(const SessionRecord& r) {
    std::cout << "session " << r.id << " (" << r.command << ", " << r.time << ")\n"
              << "peer:    " << LogText(r.peer) << "\n"
              << "result:  " << LogText(r.result) << "\n";
    for (const DatastoreRecord& d : r.datastores) {
        // An empty mode means the datastore had no session, so "no session" is printed in its
        // place; an error text is only shown when the datastore failed.
        std::cout << "\n" << LogText(d.name) << ": " << (d.mode.empty() ? "no session" : d.mode) << ", "
                  << (d.ok ? "ok" : "FAILED: " + LogText(d.error)) << "\n";
        PrintWay("PC -> phone:  ", d.toPhoneCount, d.toPhone);
        PrintWay("phone -> PC:  ", d.fromPhoneCount, d.fromPhone);
        // The matched count line appears only when some items were found equal.
        if (d.matched > 0) std::cout << "  found equal on both sides: " << d.matched << "\n";
        for (const std::string& c : d.conflicts) std::cout << "  conflict      " << LogText(c) << "\n";
    }
}

int Sessions(const HistoryOptions& o) {
    std::string folder, error;
    if (!DataFolderOf(o.data, o.setup, folder, error)) return Fail("sessions", error);
    const auto records = ListSessions(folder);
    if (o.json) {
        // Starting from an explicit array makes an empty history print as [] rather than null.
        nlohmann::json all = nlohmann::json::array();
        for (const SessionRecord& r : records) all.push_back(RecordJson(r));
        PrintJson(all);
        return 0;
    }
    for (const SessionRecord& r : records) {
        std::string stores;
        for (const DatastoreRecord& d : r.datastores) {
            // Builds one summary per datastore, separated by single spaces. Each direction's three
            // counts are summed: 2 added, 1 changed and 0 deleted toward the phone print "3 to the
            // phone". A missing mode shows as "-".
            stores += (stores.empty() ? "" : " ") + LogField(d.name) + "(" + (d.mode.empty() ? "-" : d.mode) + ": " +
                      std::to_string(d.toPhoneCount.added + d.toPhoneCount.changed + d.toPhoneCount.deleted) +
                      " to the phone, " +
                      std::to_string(d.fromPhoneCount.added + d.fromPhoneCount.changed + d.fromPhoneCount.deleted) +
                      " from it)";
        }
        std::cout << r.id << "  " << r.time << "  " << r.command << "  " << LogText(r.peer) << "  "
                  << (r.ok ? "ok" : "FAILED") << "  " << stores << "\n";
    }
    // The note goes to stderr so JSON or text on stdout stays empty; -q (verbosity -1) silences
    // it, and the exit code stays 0.
    if (records.empty() && Verbosity() >= 0) std::cerr << "no session recorded in " << folder << "\n";
    return 0;
}

int Show(const HistoryOptions& o) {
    std::string folder, error;
    SessionRecord record;
    // The second call runs only when the folder was found, so `error` holds the message of
    // whichever step failed.
    if (!DataFolderOf(o.data, o.setup, folder, error) || !LoadSession(folder, o.session, record, error)) {
        return Fail("show", error);
    }
    if (o.json) PrintJson(RecordJson(record));
    else PrintRecord(record);
    return 0;
}

void AddFolderOptions(CLI::App* command, HistoryOptions& o) {
    auto* data = command->add_option("--data", o.data, "The data folder whose history it is");
    // --setup cannot be combined with --data; CLI11 rejects the pair during parsing.
    command->add_option("--setup", o.setup, "A set-up of the config file: its data folder")->excludes(data);
}

}  // namespace

void RecordSession(const std::string& data, SessionRecord record) {
    std::string error;
    if (!SaveSession(data, record, error)) std::cerr << "syncml-host: warning: the session was not recorded: " << error << "\n";
}

bool DataFolderOf(const std::string& data, const std::string& setup, std::string& folder, std::string& error) {
    // A given --data wins outright, and the config file is then never read.
    if (!data.empty()) {
        folder = data;
        return true;
    }
    if (setup.empty()) {
        error = "name the data folder: --data DIR or --setup NAME";
        return false;
    }
    HostConfig config;
    if (!LoadConfig(ConfigPath(), config, error)) return false;
    const ConfigEntry* e = config.Find(setup);
    if (e == nullptr) {
        error = "no set-up named " + setup + " in " + ConfigPath().string();
        return false;
    }
    // If the set-up lists "data" more than once, the last value wins; other keys are ignored.
    for (const auto& [key, value] : e->values) {
        if (key == "data") folder = value;
    }
    // `folder` may still be empty here, either when no "data" key exists or when its value is
    // empty; both cases fail with this message.
    if (folder.empty()) error = "the set-up " + setup + " names no data folder";
    return !folder.empty();
}

void AddHistoryCommands(CLI::App& app, Action& action) {
    // The options live in a shared_ptr because CLI11 keeps references to its members and the
    // stored closures copy `o`, so it must outlive this function.
    auto o = std::make_shared<HistoryOptions>();
    CLI::App* sessions = app.add_subcommand("sessions", "List the sessions recorded for a data folder, oldest first");
    AddFolderOptions(sessions, *o);
    sessions->add_flag("--json", o->json, "Print the records as JSON");
    // The callback runs during parsing; it only stores the work in `action`, which main calls
    // after parsing succeeded.
    sessions->callback([o, &action] { action = [o] { return Sessions(*o); }; });

    CLI::App* show = app.add_subcommand("show", "Print what one recorded session did, item by item");
    // Both sub-commands write into the same HistoryOptions.
    show->add_option("session", o->session, "The session's id (see sessions), or last")->required();
    AddFolderOptions(show, *o);
    show->add_flag("--json", o->json, "Print the record as JSON");
    show->callback([o, &action] { action = [o] { return Show(*o); }; });
    // `report` is registered here too, on the same `action`.
    AddReportCommand(app, action);
}

}  // namespace syncml::host::cli
