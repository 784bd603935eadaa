// Reading and writing the configuration file.
#include "core/config/host_config.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "core/folders/content.h"

namespace syncml::host {
namespace {

// Strips spaces and tabs at both ends, plus a trailing '\r' so CRLF files parse.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Keys are lowercase letters, digits and '-', from 1 to 64 characters.
bool ValidKey(std::string_view key) {
    return !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
           });
}

bool Fail(std::string& error, std::size_t line, const std::string& what) {
    error = "config line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

// A linear search that returns the first match. The pointer is invalidated when Put appends to
// entries.
const ConfigEntry* HostConfig::Find(const std::string& name) const {
    for (const ConfigEntry& e : entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// An existing name is replaced in place, keeping its position; a new name is appended.
void HostConfig::Put(ConfigEntry entry) {
    for (ConfigEntry& e : entries) {
        if (e.name == entry.name) {
            e = std::move(entry);
            return;
        }
    }
    entries.push_back(std::move(entry));
}

// True when at least one entry of that name was erased.
bool HostConfig::Remove(const std::string& name) {
    return std::erase_if(entries, [&](const ConfigEntry& e) { return e.name == name; }) > 0;
}

// A leading '.' or '-' is refused, so names such as ".." or "-x" cannot pass, and a name cannot
// contain '/'.
bool ValidConfigName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.' || name.front() == '-') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

// XDG_CONFIG_HOME is used only when it is absolute. Without HOME, the path is relative to the
// current directory.
std::filesystem::path ConfigPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "syncml-host" / "config";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".config" / "syncml-host" / "config";
}

// config is cleared first. Lines are numbered from 1, and a last line without '\n' is still
// parsed.
bool ParseConfig(std::string_view text, HostConfig& config, std::string& error) {
    config = {};
    if (text.size() > kMaxConfigBytes) return Fail(error, 0, "the file is larger than 1 MiB");
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        // Removes the line and its '\n'; with no '\n' left, the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // The length limit applies before trimming, so surrounding blanks count toward it.
        if (raw.size() > kMaxConfigLine) return Fail(error, number, "longer than 4096 bytes");
        const std::string_view line = Trim(raw);
        // '#' and ';' start a comment only as the first non-blank character; text after a value is
        // part of the value.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return Fail(error, number, "a section needs a closing ]");
            // The name is trimmed inside the brackets: "[ work ]" gives "work".
            const std::string name(Trim(line.substr(1, line.size() - 2)));
            if (!ValidConfigName(name)) return Fail(error, number, "not a set-up name: letters, digits, . _ -");
            if (config.Find(name) != nullptr) return Fail(error, number, "[" + name + "] is there twice");
            if (config.entries.size() == kMaxConfigEntries) return Fail(error, number, "more than 256 set-ups");
            // The command starts empty and is checked only after the last line, since it may come
            // anywhere in the section.
            config.entries.push_back({name, {}, {}});
            continue;
        }
        // Splits at the first '=', so a value may itself contain '='.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return Fail(error, number, "expected KEY = VALUE or [NAME]");
        if (config.entries.empty()) return Fail(error, number, "a value before the first [NAME]");
        const std::string key(Trim(line.substr(0, eq)));
        const std::string value(Trim(line.substr(eq + 1)));
        if (!ValidKey(key)) return Fail(error, number, "not a key: " + key.substr(0, 64));
        // A password key is refused outright rather than stored.
        if (key == "password") {
            return Fail(error, number, "a password is not kept in the config; name a file with password-file");
        }
        ConfigEntry& entry = config.entries.back();
        // command is held apart from values and does not count toward their limit; a repeated
        // command line overwrites the earlier one.
        if (key == "command") {
            if (value != "sync" && value != "serve") return Fail(error, number, "command is sync or serve");
            entry.command = value;
            continue;
        }
        if (entry.values.size() == kMaxConfigValues) return Fail(error, number, "more than 64 values in a set-up");
        // Values keep file order, and a repeated key is kept twice.
        entry.values.emplace_back(key, value);
    }
    // Every section must have a command, even one that is otherwise empty.
    for (const ConfigEntry& e : config.entries) {
        if (e.command.empty()) {
            error = "config [" + e.name + "]: no command (sync or serve)";
            return false;
        }
    }
    return true;
}

// Comments and blank lines from a parsed file are not kept; the output is a fixed header plus each
// section in entry order, which ParseConfig reads back.
std::string FormatConfig(const HostConfig& config) {
    std::string out =
        "# syncml-host set-ups: `syncml-host sync NAME` or `syncml-host serve NAME` takes the options of\n"
        "# [NAME]; options on the command line win. Keys are the commands' long option names.\n";
    for (const ConfigEntry& e : config.entries) {
        out += "\n[" + e.name + "]\ncommand = " + e.command + "\n";
        for (const auto& [key, value] : e.values) out += key + " = " + value + "\n";
    }
    return out;
}

bool LoadConfig(const std::filesystem::path& path, HostConfig& config, std::string& error) {
    config = {};
    std::error_code ec;
    // A missing file yields an empty config rather than an error; an exists() error counts as
    // missing.
    if (!std::filesystem::exists(path, ec)) return true;
    std::string text;
    if (!ReadWholeFile(path, text, error, true)) return false;
    // Parse errors are prefixed with the file's path.
    if (ParseConfig(text, config, error)) return true;
    error = path.string() + ": " + error;
    return false;
}

bool SaveConfig(const std::filesystem::path& path, const HostConfig& config, std::string& error) {
    std::error_code ec;
    // The parent folders are created private before the file is replaced atomically.
    if (!MakePrivateFolders(path.parent_path(), ec)) {
        error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    return WriteFileAtomically(path, FormatConfig(config), error);
}

}  // namespace syncml::host
