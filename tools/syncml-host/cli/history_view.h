// The session history as the sub-commands use it: where a command's data
// folder is (--data or a set-up's), recording a finished session, and the
// sub-commands that show the history.
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/history/session_record.h"

namespace syncml::host::cli {

// Saves the record of a session in `data`'s history. A failure is reported on
// standard error as a warning and does not fail the command (the session did run).
void RecordSession(const std::string& data, SessionRecord record);

// The data folder named by --data, else by the set-up's data option. false with `error`.
bool DataFolderOf(const std::string& data, const std::string& setup, std::string& folder, std::string& error);

// `sessions` and `show` (cli/cmd_sessions.cpp), then `report` (cli/cmd_report.cpp).
void AddHistoryCommands(CLI::App& app, Action& action);
void AddReportCommand(CLI::App& app, Action& action);

}  // namespace syncml::host::cli
