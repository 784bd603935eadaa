// The sub-commands of syncml-host. Each Add*Command registers one sub-command
// (with its options and --help) on the application; when that sub-command is
// chosen on the command line, its callback stores in `action` the function
// that does the work and returns the exit code.
#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace syncml::host::cli {

using Action = std::function<int()>;

void AddConvertCommand(CLI::App& app, Action& action);
void AddSanCommand(CLI::App& app, Action& action);
void AddStoreCommand(CLI::App& app, Action& action);
// `sync` and `phone`: sessions with a phone over OBEX (cli/cmd_phone.cpp).
void AddPhoneCommands(CLI::App& app, Action& action);
// `restore`: the session backups of a data folder (cli/cmd_restore.cpp).
void AddRestoreCommand(CLI::App& app, Action& action);

// Options of the two session sub-commands, parsed whether or not an engine is built in.
struct DemoOptions {
    std::string data;  // the PC folder; empty: a sample folder is made
    bool json = false;
};

struct ServeOptions {
    std::string data;
    int port = 8080;
    std::string bind = "127.0.0.1";
    std::string profile;
    std::string user;          // credentials the phone must give; empty: none are checked
    std::string password;
    std::string passwordFile;  // the password is the first line of this file
    std::string auth = "any";  // the kinds of credentials taken: "basic", "md5" or "any"
    bool once = false;
    int timeout = 600;  // seconds a session waits for the phone's next message after its last answer
    bool perPhone = false;  // a folder per phone, several phones at once
    int sessions = 8;       // with perPhone: sessions at once
    std::string tlsCert, tlsKey;  // PEM files: HTTPS only
    bool insecureNoAuth = false;  // allows an address beyond loopback without credentials
    bool allowMassDelete = false;  // a session may remove more than half of a datastore's files
};

// The engines behind `demo` and `serve`. An empty function means the build has
// no engine for it: the sub-command then fails with "not available in this
// build". A build with the session engine sets them (see docs/host-tool.md).
struct SessionBackends {
    std::function<int(const DemoOptions&)> demo;
    std::function<int(const ServeOptions&)> serve;
};

// The backends of this build.
SessionBackends BuiltInSessionBackends();
int RunDemoCommand(const DemoOptions& options);
int RunServeCommand(const ServeOptions& options);

void AddSessionCommands(CLI::App& app, Action& action, const SessionBackends& backends);

}  // namespace syncml::host::cli
