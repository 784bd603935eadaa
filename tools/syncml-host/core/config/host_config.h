// The configuration file of syncml-host: named set-ups of `sync` (a phone's
// address, its folder, ...) and `serve` (folder, address, credentials by
// reference to a password file), so that `syncml-host sync NAME` needs no
// other option. One file, $XDG_CONFIG_HOME/syncml-host/config (default
// ~/.config/syncml-host/config), in sections:
//
//   # comment
//   [NAME]
//   command = sync
//   phone = bt:00:11:22:33:44:55
//   data = /home/me/Phone
//   datastore = contacts
//   datastore = calendar
//
// The keys are the long option names of the command; a list option is
// repeated. A password is never kept (`password` is refused): serve set-ups
// name a password file. The file is written whole, atomically, mode 0600.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace syncml::host {

struct ConfigEntry {
    std::string name;
    std::string command;  // "sync" or "serve"
    std::vector<std::pair<std::string, std::string>> values;  // key (option name without "--"), value
};

struct HostConfig {
    std::vector<ConfigEntry> entries;
    const ConfigEntry* Find(const std::string& name) const;
    // Adds or replaces the entry of that name.
    void Put(ConfigEntry entry);
    bool Remove(const std::string& name);
};

// Limits of what the parser takes.
constexpr std::size_t kMaxConfigBytes = 1 << 20;
constexpr std::size_t kMaxConfigEntries = 256;
constexpr std::size_t kMaxConfigValues = 64;
constexpr std::size_t kMaxConfigLine = 4096;

// A set-up name: 1..64 letters, digits, '.', '_' or '-', not starting with '.' or '-'.
bool ValidConfigName(std::string_view name);

// The config file's path: $XDG_CONFIG_HOME/syncml-host/config, else $HOME/.config/syncml-host/config.
std::filesystem::path ConfigPath();

// Parses the text. false with `error` naming the line.
bool ParseConfig(std::string_view text, HostConfig& config, std::string& error);
std::string FormatConfig(const HostConfig& config);

// A missing file is an empty configuration. false with `error`.
bool LoadConfig(const std::filesystem::path& path, HostConfig& config, std::string& error);
// Writes the file atomically, 0600, its folder made 0700. false with `error`.
bool SaveConfig(const std::filesystem::path& path, const HostConfig& config, std::string& error);

}  // namespace syncml::host
