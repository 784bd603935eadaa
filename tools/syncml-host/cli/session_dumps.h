// --dump DIR: the library's message dumps switched on for a run, in a folder
// of their own for each session: DIR/<YYYYMMDD-HHMMSS>-<label>/syncml/SyncML/
// (the library writes them below $XDG_STATE_HOME/syncml when the marker file
// PleaseLogSyncML.txt is there; credentials are redacted as always).
#pragma once

#include <filesystem>
#include <string>

#include "core/simulator/demo.h"

namespace syncml::host::cli {

class SessionDumps {
public:
    // An empty dir: dumps stay as the environment has them.
    explicit SessionDumps(std::string dir) : dir_(std::move(dir)) {}
    bool On() const { return !dir_.empty(); }
    // Makes the next session's folder and points the dumps there. Call it
    // only while no session runs on another thread. false with `error`.
    bool Begin(const std::string& label, std::string& error);
    const std::filesystem::path& Current() const { return current_; }
    // Begins a folder before each session the observer hears of (a warning
    // on standard error when it cannot be made; the session runs anyway).
    void Attach(DemoObserver& observer);

private:
    std::string dir_;
    std::filesystem::path current_;
};

}  // namespace syncml::host::cli
