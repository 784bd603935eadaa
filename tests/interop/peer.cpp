// Starting, watching and stopping the server and client processes of the interop tests.
#include "interop/peer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace syncml::interop {
namespace {

// A file that is missing or not yet written reads as an empty string; Start relies on this while
// it polls.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Forks a process in a group of its own running argv with its output in files.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& out, const std::filesystem::path& err,
            const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<char*> args;
    // The pointers come from the caller's strings, which outlive the exec, and they are prepared
    // before the fork.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    // The parent returns here with the child's pid, or with -1 when fork fails; only the child
    // goes on.
    if (pid != 0) return pid;
    // A group of its own lets kill(-pid) reach every process the launcher starts as well.
    setpgid(0, 0);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed redirection exits with 127, the same code as a failed exec.
    if (in < 0 || o < 0 || e < 0) _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    // execv does no PATH search, so argv[0] must be a path to the program.
    execv(args[0], args.data());
    _exit(127);
}

// Waits for pid up to `limit`; -1 when it is still running (or killed).
int WaitFor(pid_t pid, std::chrono::milliseconds limit, const std::function<bool()>& killWhen, bool& killed) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // Death by a signal is reported as -1, like a timeout.
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const bool timeUp = std::chrono::steady_clock::now() >= end;
        if (timeUp || (killWhen && killWhen())) {
            // The whole group is killed, and then the child is reaped so it does not linger as a
            // zombie.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            // killed is set only when the kill condition fired; a timeout leaves it false.
            killed = !timeUp;
            return -1;
        }
        // A kill condition is looked at often, so that the kill lands close to
        // the moment it names (a session moves on by a message every few ms).
        std::this_thread::sleep_for(std::chrono::milliseconds(killWhen ? 2 : 50));
    }
}

}  // namespace

std::string ClientLauncher() {
    // An empty SYNCML_SE_CLIENT is treated as unset.
    if (const char* path = std::getenv("SYNCML_SE_CLIENT"); path != nullptr && *path != 0) return path;
    return SYNCML_SE_CLIENT_DEFAULT;
}

std::string ClientUnavailable() {
    const std::string launcher = ClientLauncher();
    if (launcher.empty() || access(launcher.c_str(), X_OK) != 0)
        return "the SyncEvolution launcher se-client was not found (set SYNCML_SE_CLIENT)";
    // The launcher installs the Debian package when it is missing; it is run once here for that.
    if (std::system("command -v syncevolution >/dev/null 2>&1") != 0) {
        const std::string install = "DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "
                                    "syncevolution >/dev/null 2>&1";
        if (std::system(install.c_str()) != 0) {
            // apt-get update runs before the second try; its result is ignored because the next
            // command -v check decides.
            const int retried = std::system(("apt-get update >/dev/null 2>&1; " + install).c_str());
            static_cast<void>(retried);  // judged by the look-up below
        }
        if (std::system("command -v syncevolution >/dev/null 2>&1") != 0)
            return "the syncevolution package cannot be installed on this machine";
    }
    if (std::system("command -v gcc >/dev/null 2>&1") != 0) return "gcc (needed by se-client) is missing";
    // An empty string means the client can run.
    return {};
}

ServeProcess::~ServeProcess() {
    Stop();
}

bool ServeProcess::Start(const std::filesystem::path& data, const std::filesystem::path& logDir, int idleSeconds,
                         const std::filesystem::path& stateHome, const std::vector<std::string>& extraArgs) {
    std::filesystem::create_directories(logDir);
    const std::filesystem::path out = logDir / "serve.out";
    // err_ is kept because Log reads it.
    err_ = logDir / "serve.err";
    std::vector<std::pair<std::string, std::string>> env;
    if (!stateHome.empty()) env.emplace_back("XDG_STATE_HOME", stateHome.string());
    // With port 0 the server picks the port, so the real one has to be read from its output.
    std::vector<std::string> argv = {SYNCML_HOST_EXE, "serve", "--data", data.string(), "--port", "0", "--timeout",
                                     std::to_string(idleSeconds)};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    pid_ = Spawn(argv, out, err_, env);
    if (pid_ <= 0) return false;
    // "syncml-host serve: listening on http://127.0.0.1:PORT/ ..."
    for (int i = 0; i < 200 && port_ == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        for (const std::string& text : {ReadAll(out), ReadAll(err_)}) {
            const std::size_t at = text.find("127.0.0.1:");
            if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 10);
        }
    }
    return port_ > 0;
}

int ServeProcess::Stop() {
    if (pid_ <= 0) return -1;
    // SIGTERM goes to the server alone; if it has not exited within 20 s, WaitFor kills its whole
    // group.
    kill(pid_, SIGTERM);
    bool killed = false;
    const int code = WaitFor(pid_, std::chrono::seconds(20), nullptr, killed);
    // Resetting pid_ makes a second Stop, such as the one in the destructor, return -1 without
    // signalling anything.
    pid_ = -1;
    return code;
}

std::string ServeProcess::Log() const {
    return ReadAll(err_);
}

ClientResult RunClient(const ClientRun& run, const std::string& url) {
    std::filesystem::create_directories(run.home);
    std::vector<std::string> argv;
    // With no sources, one datastore is synced through the launcher. Otherwise se-multi, found
    // next to the launcher, gets one --source per datastore.
    if (run.sources.empty()) {
        std::filesystem::create_directories(run.dir);
        argv = {ClientLauncher(), "--home", run.home.string(), "--url", url, "--dir", run.dir.string(),
                "--store", run.store, "--uri", run.uri};
    } else {
        argv = {(std::filesystem::path(ClientLauncher()).parent_path() / "se-multi").string(), "--home",
                run.home.string(), "--url", url};
        for (const std::string& source : run.sources) argv.insert(argv.end(), {"--source", source});
    }
    argv.insert(argv.end(), {"--wbxml", run.wbxml ? "1" : "0", "--retry", "20"});
    if (!run.mode.empty()) argv.insert(argv.end(), {"--sync", run.mode});
    if (run.maxMsg > 0) argv.insert(argv.end(), {"--max-msg", std::to_string(run.maxMsg)});
    if (run.maxObj > 0) argv.insert(argv.end(), {"--max-obj", std::to_string(run.maxObj)});
    // The password is passed only together with a user.
    if (!run.user.empty()) argv.insert(argv.end(), {"--user", run.user, "--password", run.password});
    const std::filesystem::path out = run.home / "client.out";
    ClientResult result;
    const pid_t pid = Spawn(argv, out, out.string() + ".err", {});
    // When fork fails, the default ClientResult is returned.
    if (pid <= 0) return result;
    result.exitCode = WaitFor(pid, std::chrono::seconds(run.timeoutSeconds), run.killWhen, result.killed);
    // The output is stdout followed by stderr, read after the process has ended.
    result.output = ReadAll(out) + ReadAll(out.string() + ".err");
    return result;
}

}  // namespace syncml::interop
