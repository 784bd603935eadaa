// `syncml-host config add|list|show|remove`: named set-ups of `sync` and
// `serve` in the configuration file (core/config/host_config.h), and
// ApplySetup, which fills the options a command line left out from one.
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/config/host_config.h"

namespace syncml::host::cli {
namespace {

// Options whose value is a path: kept absolute, since a service runs elsewhere.
bool IsPathOption(const std::string& key) {
    // Stores named sync and serve set-ups in the host configuration file and applies them back to
    // a command line. config add parses the rest of its line with the real sync and serve
    // definitions, so a set-up holds only option values those commands accept. The values are kept
    // as pairs of long option name and string, with path options made absolute. ApplySetup later
    // feeds those strings into the options a parsed command did not receive and reruns their
    // callbacks. Each config subcommand only records a deferred Action, which loads and, where
    // needed, saves the file when run.
    return key == "data" || key == "password-file" || key == "tls-cert" || key == "tls-key" || key == "dump";
}

// Reads the options of `command ARGS...` with the command's own definitions
// (checks, ranges, exclusions) into a set-up. false with `error`.
bool EntryFromCommandLine(const std::string& name, const std::vector<std::string>& args, ConfigEntry& entry,
                          std::string& error) {
    // args[0] must name the command; the rest are its options.
    if (args.empty() || (args[0] != "sync" && args[0] != "serve")) {
        error = "give the command and its options: config add NAME sync|serve OPTIONS...";
        return false;
    }
    CLI::App app{"", "syncml-host"};
    Action ignored;
    // A throwaway parser with the real command definitions; the actions they set land in ignored
    // and are discarded.
    AddSessionCommands(app, ignored, BuiltInSessionBackends());
    AddPhoneCommands(app, ignored);
    // CLI11's vector form of parse consumes arguments from the back, so the list is passed
    // reversed.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // An exit code of 0 comes from the help request, which is not a parse error but is also
        // nothing to store.
        error = e.get_exit_code() == 0 ? "--help is not a set-up" : e.what();
        return false;
    }
    entry = {name, args[0], {}};
    // Only options actually given are stored, in the order the subcommand defines them.
    for (const CLI::Option* o : app.get_subcommand(args[0])->get_options()) {
        if (o->count() == 0) continue;
        // A positional argument of sync or serve is the set-up name, so a line that supplies one
        // is refused.
        if (!o->nonpositional()) {
            error = "a set-up does not name another set-up";
            return false;
        }
        const std::string& key = o->get_lnames().front();
        if (key == "password") {
            error = "a password is not kept in the config: put it in a file (mode 0600) and give --password-file";
            return false;
        }
        // Each value is copied so a path can be rewritten. A list option yields one pair per
        // value, all with the same key.
        for (std::string value : o->results()) {
            if (value.find('\n') != std::string::npos) {
                error = "--" + key + ": a value cannot hold a line break";
                return false;
            }
            // Relative paths are resolved against the current directory at add time; for example,
            // ./data given in /srv becomes /srv/data.
            if (IsPathOption(key)) value = std::filesystem::absolute(value).lexically_normal().string();
            entry.values.emplace_back(key, value);
        }
    }
    return true;
}

int Add(const std::string& name, const std::vector<std::string>& args) {
    if (!ValidConfigName(name)) return Fail("config", "not a set-up name: " + name + " (letters, digits, . _ -)");
    HostConfig config;
    std::string error;
    ConfigEntry entry;
    // The command line is checked before the file is read, so a bad line fails without reading or
    // writing the configuration.
    if (!EntryFromCommandLine(name, args, entry, error) || !LoadConfig(ConfigPath(), config, error)) {
        return Fail("config", error);
    }
    // Looked up before Put so the message can say whether an existing set-up was replaced.
    const bool replaced = config.Find(name) != nullptr;
    config.Put(entry);
    if (!SaveConfig(ConfigPath(), config, error)) return Fail("config", error);
    // The message goes to standard error and is skipped when verbosity is below zero.
    if (Verbosity() >= 0)
        std::cerr << (replaced ? "replaced " : "added ") << name << " (" << entry.command << ") in "
                  << ConfigPath().string() << "\n";
    return 0;
}

int List(bool json) {
    HostConfig config;
    std::string error;
    if (!LoadConfig(ConfigPath(), config, error)) return Fail("config", error);
    nlohmann::json all = nlohmann::json::array();
    for (const ConfigEntry& e : config.entries) {
        std::string where;
        for (const auto& [key, value] : e.values) {
            // The text listing shows only the phone, bind and data values; the JSON form carries
            // just the name and command.
            if (key == "phone" || key == "bind" || key == "data") where += (where.empty() ? "" : " ") + key + "=" + value;
        }
        if (json) all.push_back({{"name", e.name}, {"command", e.command}});
        else std::cout << e.name << "\t" << e.command << "\t" << where << "\n";
    }
    if (json) PrintJson(all);
    return 0;
}

int Show(const std::string& name, bool json) {
    HostConfig config;
    std::string error;
    if (!LoadConfig(ConfigPath(), config, error)) return Fail("config", error);
    const ConfigEntry* e = config.Find(name);
    if (e == nullptr) return Fail("config", "no set-up named " + name + " in " + ConfigPath().string());
    if (json) {
        nlohmann::json options = nlohmann::json::array();
        // Values come out in stored order, one per pair, so a list option shows several entries
        // with the same key.
        for (const auto& [key, value] : e->values) options.push_back({{"option", key}, {"value", value}});
        PrintJson({{"name", e->name}, {"command", e->command}, {"options", options}});
        return 0;
    }
    std::cout << "[" << e->name << "]\ncommand = " << e->command << "\n";
    for (const auto& [key, value] : e->values) std::cout << key << " = " << value << "\n";
    return 0;
}

int Remove(const std::string& name) {
    HostConfig config;
    std::string error;
    if (!LoadConfig(ConfigPath(), config, error)) return Fail("config", error);
    // The file is rewritten only when the name was found.
    if (!config.Remove(name)) return Fail("config", "no set-up named " + name + " in " + ConfigPath().string());
    return SaveConfig(ConfigPath(), config, error) ? 0 : Fail("config", error);
}

}  // namespace

bool ApplySetup(CLI::App& command, const std::string& name, std::string& error) {
    HostConfig config;
    if (!LoadConfig(ConfigPath(), config, error)) return false;
    const ConfigEntry* e = config.Find(name);
    if (e == nullptr) {
        error = "no set-up named " + name + " in " + ConfigPath().string() + " (see config list)";
        return false;
    }
    // A set-up applies only to the command it was added for.
    if (e->command != command.get_name()) {
        error = name + " is a set-up of " + e->command + ", not of " + command.get_name();
        return false;
    }
    // Only what the command line left out is taken; a list option is taken whole or not at all.
    std::vector<CLI::Option*> given;
    // Given options are collected before any value is added, so values added below never count as
    // given.
    for (CLI::Option* o : command.get_options()) {
        if (o->count() > 0) given.push_back(o);
    }
    std::vector<CLI::Option*> filled;
    for (const auto& [key, value] : e->values) {
        CLI::Option* o = command.get_option_no_throw("--" + key);
        // Keys are looked up as long options. A key the command lacks, or one naming a positional,
        // rejects the whole set-up.
        if (o == nullptr || !o->nonpositional()) {
            error = "set-up " + name + ": " + command.get_name() + " has no option --" + key;
            return false;
        }
        // Skipping by option rather than by pair drops every stored value of an option that the
        // command line gave.
        if (std::find(given.begin(), given.end(), o) != given.end()) continue;
        o->add_result(value);
        // Recorded once even when several values are added, so each callback below runs once with
        // all of its values.
        if (std::find(filled.begin(), filled.end(), o) == filled.end()) filled.push_back(o);
    }
    try {
        // Running the callbacks applies each option's checks and conversions to the added strings;
        // a failing check is reported with the set-up's name.
        for (CLI::Option* o : filled) o->run_callback();
    } catch (const CLI::Error& ex) {
        error = "set-up " + name + ": " + ex.what();
        return false;
    }
    return true;
}

void AddConfigCommand(CLI::App& app, Action& action) {
    CLI::App* config = app.add_subcommand(
        "config", "Keep set-ups of sync and serve by name in $XDG_CONFIG_HOME/syncml-host/config");
    // Exactly one of add, list, show or remove must follow.
    config->require_subcommand(1);
    config->footer("Then `syncml-host sync NAME` or `syncml-host serve NAME` runs a set-up; options given on the "
                   "command line win over it. Passwords are never kept: serve set-ups name a --password-file. "
                   "The file is written 0600.");
    // State shared by all four subcommands. Only one of them runs per invocation, and the shared
    // pointers keep the state alive inside the deferred actions.
    auto name = std::make_shared<std::string>();
    auto args = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);

    CLI::App* add = config->add_subcommand("add", "Add or replace a set-up: config add NAME sync|serve OPTIONS...");
    add->add_option("name", *name, "The set-up's name")->required();
    // Everything after NAME is a command line of sync or serve, read by that command's own definitions.
    add->fallthrough(false);
    // Parsing stops after NAME, and the rest, option-like words included, is left in remaining().
    add->prefix_command();
    add->footer("After NAME: sync or serve, then its options as on its own command line.");
    add->callback([=, &action] {
        *args = add->remaining();
        action = [=] { return Add(*name, *args); };
    });
    CLI::App* list = config->add_subcommand("list", "List the set-ups: name, command, address and folder");
    list->add_flag("--json", *json, "Print the list as JSON");
    list->callback([=, &action] { action = [=] { return List(*json); }; });
    CLI::App* show = config->add_subcommand("show", "Print one set-up");
    show->add_option("name", *name, "The set-up's name")->required();
    show->add_flag("--json", *json, "Print it as JSON");
    show->callback([=, &action] { action = [=] { return Show(*name, *json); }; });
    CLI::App* remove = config->add_subcommand("remove", "Remove a set-up");
    remove->add_option("name", *name, "The set-up's name")->required();
    remove->callback([=, &action] { action = [=] { return Remove(*name); }; });
}

}  // namespace syncml::host::cli
