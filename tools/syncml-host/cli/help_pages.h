// Manual pages and the bash completion script, made from the same CLI11
// application that answers --help, so that neither can drift from the options
// the program takes. The build runs `syncml-host --generate-man DIR` and
// `syncml-host --generate-completion FILE` once the binary is linked.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace syncml::host::cli {

// The roff text of `syncml-host.1` (sub == nullptr) or `syncml-host-<sub>.1`.
std::string ManPage(const CLI::App& app, const CLI::App* sub, const std::string& version);

// Writes syncml-host.1 and one page per sub-command into `dir` (made when missing). false with `error`.
bool WriteManPages(const CLI::App& app, const std::string& dir, const std::string& version, std::string& error);

// A bash completion script: sub-commands, their sub-commands and options.
std::string BashCompletion(const CLI::App& app);

}  // namespace syncml::host::cli
