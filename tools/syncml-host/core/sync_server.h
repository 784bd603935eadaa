// `syncml-host serve`: SyncML over HTTP. Each POST body is a phone message;
// the first message of a phone session (identified by the phone's address
// and its SessionID) names the datastore in its Alert, and a session thread
// then runs SyncDatastore with an agent whose transport is a PhoneChannel.
// Every later POST of that session is handed to the agent and answered with
// the agent's next message. One session runs at a time; a phone that asks
// while another session runs gets status 503 for its Alert, an unknown
// datastore 404. A phone that stops answering ends its session after the
// idle timeout (the store is preserved); the server goes on serving.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/agent_runner.h"

namespace syncml::host {

struct ServeConfig {
    std::filesystem::path data;
    std::string bind = "127.0.0.1";
    int port = 8080;  // 0: any free port (see SyncServer::Port)
    const Profile* profile = nullptr;  // null: the default profile
    // The credentials every phone session must give (empty user: any are
    // accepted unseen) and the kinds taken (CSyncMLAgent::SYNCML_AUTH_*).
    std::string user, password;
    int auth = 0;
    bool once = false;                 // stop after the first session
    std::chrono::milliseconds idleTimeout{60000};
    std::function<void(const std::string&)> log;  // one line per session and per refusal
};

class SyncServer {
public:
    explicit SyncServer(ServeConfig config);
    ~SyncServer();
    SyncServer(const SyncServer&) = delete;
    SyncServer& operator=(const SyncServer&) = delete;

    // Points the stores at the data folder and binds the address. false with `error`.
    bool Bind(std::string& error);
    int Port() const;
    // Serves until Stop(), or with `once` until the first session has ended
    // (and its closing message was answered, or a few seconds passed).
    void Run();
    // Any thread: Run returns soon after; a running session is ended as a failure.
    void Stop();
    int SessionsEnded() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace syncml::host
