// The demo's simulated phone between runs: its datastores saved to and
// loaded from a small JSON file, and the sample items of a new phone and of
// a new PC folder.
#pragma once

#include <filesystem>
#include <string>

#include "phone_sim.h"

namespace syncml::host {

// Adds the demo's datastores ("./contacts", "./calendar") to `phone` and fills
// them from `file`; a missing file gives a new phone with a few items of its
// own. Sets the anchor seed so that anchors go on counting. false with `error`
// when the file exists but cannot be read.
bool LoadDemoPhone(const std::filesystem::path& file, syncml::sim::SimulatedPhone& phone, std::string& error);
// Saves the phone's datastores (atomically). false with `error`.
bool SaveDemoPhone(const std::filesystem::path& file, syncml::sim::SimulatedPhone& phone, std::string& error);

// Writes a few sample contacts and calendar events into `data`. false with `error`.
bool MakeSampleFolder(const std::filesystem::path& data, std::string& error);

}  // namespace syncml::host
