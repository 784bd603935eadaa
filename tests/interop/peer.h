// The two programs of an interoperability test: `syncml-host serve` on a data
// folder, and the independent SyncML client (SyncEvolution, through the
// se-client launcher) as the phone, each run as a separate process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace syncml::interop {

// The launcher of the independent client: $SYNCML_SE_CLIENT, else the path
// found at configure time; empty when there is none.
std::string ClientLauncher();
// Empty when the client can run here, else why not (the test is skipped).
std::string ClientUnavailable();

// `syncml-host serve --data DIR --port 0` until Stop() (SIGTERM).
class ServeProcess {
public:
    ServeProcess() = default;
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    // Starts the server and waits for its port. `stateHome`: $XDG_STATE_HOME of
    // the server (diagnostics dumps when it holds the marker), empty: none.
    // `extraArgs` are added to the command line (e.g. the credentials to require).
    bool Start(const std::filesystem::path& data, const std::filesystem::path& logDir, int idleSeconds,
               const std::filesystem::path& stateHome = {}, const std::vector<std::string>& extraArgs = {});
    // SIGTERM and wait; the exit code (-1 when it did not exit normally).
    int Stop();
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/sync"; }
    // The server's log lines (standard error) so far.
    std::string Log() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path err_;
};

struct ClientRun {
    std::filesystem::path home;  // the client's own configuration and logs
    std::filesystem::path dir;   // the client's items, one per file
    std::string store = "addressbook";
    std::string uri = "contacts";
    bool wbxml = true;
    std::string mode;  // empty: the configured two-way sync
    int maxMsg = 0;    // 0: the client's default
    int maxObj = 0;
    std::string user, password;  // empty: the launcher's defaults
    // Only a client that hangs meets this; a loaded machine never does.
    int timeoutSeconds = 3600;
    // Called every 50 ms while the client runs; true kills the client (its
    // whole process group) at once.
    std::function<bool()> killWhen;
    // Several datastores in one session (the se-multi launcher beside
    // se-client): "STORE:FOLDER:URI" each; dir, store and uri are then unused.
    std::vector<std::string> sources;
};

struct ClientResult {
    int exitCode = -1;   // the client's own (0 = the sync succeeded); -1 killed or timed out
    bool killed = false;
    std::string output;  // its summary
};

ClientResult RunClient(const ClientRun& run, const std::string& url);

}  // namespace syncml::interop
