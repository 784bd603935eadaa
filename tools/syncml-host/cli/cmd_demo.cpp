// The demo backend: runs RunDemo with a progress bar (terminal) or plain
// progress lines, and prints the summary (text or JSON).
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/commands.h"
#include "cli/history_view.h"
#include "cli/output.h"
#include "cli/session_dumps.h"
#include "cli/session_view.h"
#include "core/simulator/demo.h"

namespace syncml::host::cli {
namespace {

// Runs the demo backend and reports it. RunDemoCommand defaults the folder to syncml-demo, gives
// RunDemo the progress view's observer with the session dump writer attached, and ends the
// progress bar on both the failure and success paths before printing anything. On success it
// records the session in the history, then prints the summary through PrintText or as ToJson's
// object. Only after printing does it check the datastores, and it fails with the first one that
// did not succeed, so the summary is shown even then.
void PrintText(const DemoResult& result) {
    std::cout << "\nSummary for " << result.data.string() << (result.sampleCreated ? " (sample folder created)" : "")
              << "\n";
    for (const auto& d : result.datastores) PrintDatastoreText(d);
    std::cout << "\nsimulated phone: " << result.phoneState.string() << "\n";
}

nlohmann::json ToJson(const DemoResult& result) {
    nlohmann::json j{{"data", result.data.string()},
                     {"sampleCreated", result.sampleCreated},
                     {"phoneState", result.phoneState.string()},
                     {"ok", result.Ok()},
                     {"datastores", nlohmann::json::array()}};
    for (const auto& d : result.datastores) {
        j["datastores"].push_back(DatastoreJson(d));
    }
    return j;
}

}  // namespace

int RunDemoCommand(const DemoOptions& options) {
    const std::filesystem::path data = std::filesystem::path(options.data.empty() ? std::string("syncml-demo") : options.data);
    ProgressView view;
    DemoObserver observer = view.Observer();
    SessionDumps dumps(options.dump);
    dumps.Attach(observer);
    DemoResult result;
    std::string error;
    if (!RunDemo(data, observer, result, error)) {
        view.EndBar();
        return Fail("demo", error);
    }
    view.EndBar();
    RecordSession(data.string(), MakeSessionRecord("demo", "the simulated phone", result.datastores));
    if (options.json) PrintJson(ToJson(result));
    else PrintText(result);
    for (const auto& d : result.datastores) {
        if (!d.ok) return Fail("demo", d.name + ": " + d.error);
    }
    return 0;
}

}  // namespace syncml::host::cli
