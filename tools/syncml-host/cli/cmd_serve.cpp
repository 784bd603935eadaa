// The serve backend: a SyncServer on the given address until stopped (or
// after one session with --once), one log line per session on standard error.
// SIGINT and SIGTERM stop it in order: a running session ends as failed and
// its store is put back, as for a phone that stops answering.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <iostream>
#include <mutex>
#include <thread>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/folders/folder_lock.h"
#include "core/folders/folder_sync.h"
#include "core/http/sync_server.h"

namespace syncml::host::cli {
namespace {

// The first line of a file (without its line end); false when it cannot be read or is empty.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::getline(in, password)) {
        error = "cannot read the password file " + path;
        return false;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (password.empty()) {
        error = "the first line of the password file " + path + " is empty";
        return false;
    }
    return true;
}

// A whole file's text (a certificate or key); false when it cannot be read or is empty.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) text.clear();
    if (text.empty()) error = "cannot read " + path;
    return !text.empty();
}

int AuthType(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "basic") return CSyncMLAgent::SYNCML_AUTH_BASIC;
    if (name == "md5") return CSyncMLAgent::SYNCML_AUTH_MD5;
    return CSyncMLAgent::SYNCML_AUTH_ANY;
}

}  // namespace

int RunServeCommand(const ServeOptions& options) {
    std::string error;
    const Profile* profile = FindProfile(options.profile, error);
    if (profile == nullptr) return Fail("serve", error);
    ServeConfig config;
    config.data = options.data;
    config.bind = options.bind;
    config.port = options.port;
    config.profile = profile;
    config.user = options.user;
    config.password = options.password;
    if (!options.passwordFile.empty() && !ReadPasswordFile(options.passwordFile, config.password, error)) {
        return Fail("serve", error);
    }
    config.auth = AuthType(options.auth);
    // Without credentials anyone who reaches the server reads and changes the
    // folder: only this machine may, unless the user says otherwise.
    if (config.user.empty() && !IsLoopbackAddress(options.bind) && !options.insecureNoAuth) {
        return Fail("serve", "refusing to listen on " + options.bind +
                                 " without credentials: anyone on that network could read and change " + options.data +
                                 ". Give --user and --password-file (and --tls-cert/--tls-key for HTTPS), or "
                                 "--insecure-no-auth if every host that can reach it is trusted");
    }
    if (!options.tlsCert.empty() && (!ReadTextFile(options.tlsCert, config.tlsCert, error) ||
                                     !ReadTextFile(options.tlsKey, config.tlsKey, error))) {
        return Fail("serve", error);
    }
    config.once = options.once;
    config.idleTimeout = std::chrono::seconds(options.timeout);
    config.perPhone = options.perPhone;
    AllowMassDelete(options.allowMassDelete);
    config.maxSessions = options.sessions;
    auto logMutex = std::make_shared<std::mutex>();
    config.log = [logMutex](const std::string& line) {
        std::lock_guard lock(*logMutex);
        std::cerr << line << std::endl;
    };
    // The signals are taken by a thread of their own (sigwait), blocked
    // everywhere else: the server's threads inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // One writer per folder: a second serve, sync or demo on it is refused.
    FolderLock lock;
    if (!lock.Acquire(options.data, "syncml-host serve", error)) return Fail("serve", error);
    SyncServer server(config);
    if (!server.Bind(error)) return Fail("serve", error);
    std::thread signalWaiter([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });
    std::cerr << "syncml-host serve: listening on " << (config.tlsCert.empty() ? "http" : "https") << "://"
              << (options.bind.find(':') != std::string::npos ? "[" + options.bind + "]" : options.bind) << ":" << server.Port() << "/ (profile "
              << profile->name << ", data " << options.data
              << (config.user.empty() ? std::string() : ", credentials of user " + config.user + " required (" +
                                                            options.auth + ")")
              << (config.user.empty() && !IsLoopbackAddress(options.bind) ? "; WITHOUT credentials: anyone who reaches it reads and changes the folder" : "")
              << ")" << std::endl;
    server.Run();
    pthread_kill(signalWaiter.native_handle(), SIGTERM);  // ends the wait when Run ended for another reason
    signalWaiter.join();
    return 0;
}

}  // namespace syncml::host::cli
