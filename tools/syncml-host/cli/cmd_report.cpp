// `syncml-host report SESSION --html FILE`: a recorded session as a page to
// look at in a browser (core/report/html_report.h).
#include <memory>

#include "cli/history_view.h"
#include "cli/output.h"
#include "core/history/session_history.h"
#include "core/report/html_report.h"

namespace syncml::host::cli {
namespace {

// Options of `report`; --data and --setup exclude each other, and either one leads to the data
// folder.
struct ReportOptions {
    std::string data, setup, session, html;
};

// Finds the data folder, loads the session (an id or "last") and writes the HTML, in that order;
// the chain stops at the first step that fails, and its error is reported.
int Report(const ReportOptions& o) {
    std::string folder, error;
    SessionRecord record;
    if (!DataFolderOf(o.data, o.setup, folder, error) || !LoadSession(folder, o.session, record, error) ||
        !WriteOutput(o.html, SessionReportHtml(record), false, error)) {
        return Fail("report", error);
    }
    return 0;
}

}  // namespace

void AddReportCommand(CLI::App& app, Action& action) {
    // Shared with the callback so the options live until the action runs.
    auto o = std::make_shared<ReportOptions>();
    CLI::App* report = app.add_subcommand("report", "Write a recorded session as an HTML page (no script, no network)");
    report->add_option("session", o->session, "The session's id (see sessions), or last")->required();
    report->add_option("--html", o->html, "The page to write; - for standard output")->required();
    auto* data = report->add_option("--data", o->data, "The data folder whose history it is");
    report->add_option("--setup", o->setup, "A set-up of the config file: its data folder")->excludes(data);
    report->callback([o, &action] { action = [o] { return Report(*o); }; });
}

}  // namespace syncml::host::cli
