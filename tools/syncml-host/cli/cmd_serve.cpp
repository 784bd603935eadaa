// The serve backend: a SyncServer on the given address until stopped (or
// after one session with --once), one log line per session on standard error.
#include <iostream>
#include <mutex>

#include "cli/commands.h"
#include "cli/output.h"
#include "core/sync_server.h"

namespace syncml::host::cli {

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
    config.once = options.once;
    config.idleTimeout = std::chrono::seconds(options.timeout);
    auto logMutex = std::make_shared<std::mutex>();
    config.log = [logMutex](const std::string& line) {
        std::lock_guard lock(*logMutex);
        std::cerr << line << std::endl;
    };
    SyncServer server(config);
    if (!server.Bind(error)) return Fail("serve", error);
    std::cerr << "syncml-host serve: listening on http://" << options.bind << ":" << server.Port() << "/ (profile "
              << profile->name << ", data " << options.data << ")" << std::endl;
    server.Run();
    return 0;
}

}  // namespace syncml::host::cli
