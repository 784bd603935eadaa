// What the session sub-commands (demo, sync) show: the progress on standard
// error and the summary of each datastore, as text or JSON.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/simulator/demo.h"
#include "syncml/callback.h"

namespace syncml::host::cli {

// Progress on standard error: a bar redrawn in place on a terminal, else one
// line whenever the phase (receiving / sending) of a datastore changes.
class ProgressView {
public:
    ProgressView();
    void Report(const std::string& datastore, const SSyncMLProgress& p);
    void Note(const std::string& line);
    void EndBar();
    // An observer that reports here.
    DemoObserver Observer();

private:
    bool terminal_;
    bool open_ = false;
    std::string lastPhase_;
    int phaseStart_ = 0;   // the engine's counter at the first step of this phase
    int lastCurrent_ = 0;  // the engine's counter at the last step
};

// The summary lines of one datastore on standard output.
void PrintDatastoreText(const DemoDatastoreResult& d);
// The summary of one datastore as JSON.
nlohmann::json DatastoreJson(const DemoDatastoreResult& d);

}  // namespace syncml::host::cli
