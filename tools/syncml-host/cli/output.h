// Input, output and error reporting shared by the sub-commands.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace syncml::host::cli {

// How much the sub-commands say on standard error besides errors: -1 with
// -q (no progress, no notes), 0 by default, 1 with -v (a line per progress step).
int Verbosity();
void SetVerbosity(int level);

// Prints "syncml-host <command>: error: <message>" as one line on stderr and
// returns the exit code of a failed command (1).
int Fail(const std::string& command, const std::string& message);

// Prints JSON (invalid UTF-8 replaced) followed by a line break on stdout.
void PrintJson(const nlohmann::json& value);

// Reads a whole file, or standard input for "-". false with `error` set.
bool ReadInput(const std::string& path, std::string& bytes, std::string& error);

// Writes bytes to a file (atomically) or standard output for "-". Binary bytes
// are refused on a terminal. false with `error` set.
bool WriteOutput(const std::string& path, const std::string& bytes, bool binary, std::string& error);

}  // namespace syncml::host::cli
