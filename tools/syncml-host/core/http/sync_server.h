// `syncml-host serve`: SyncML over HTTP. Each POST body is a phone message;
// the first message of a phone session (identified by the phone's address
// and its SessionID) names the datastore in its Alert, and a session thread
// then runs SyncDatastore with an agent whose transport is a PhoneChannel.
// Every later POST of that session is handed to the agent and answered with
// the agent's next message. By default one session runs at a time and the
// stores live under the data folder; a phone that asks while another session
// runs gets status 503 for its Alert. With `perPhone`, each phone (its header
// Source, made a safe name) has a folder of its own, DATA/<name>/, with its
// datastore folders and stores, and up to `maxSessions` phones are served at
// once; a phone's own sessions stay one at a time (503 while one runs). An
// unknown datastore gets 404. A phone that stops answering ends its session
// after the idle timeout (the store is preserved); the server goes on serving.
//
// Safety: a session's first message passes the credentials check
// (ServeGate) before anything is made for it; each session gets an
// unguessable address of its own, handed to the phone as the RespURI of
// every answer, and only messages posted there (with the session's Source and
// SessionID) reach it. The HTTP side is an HttpListener with its limits.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/session/agent_runner.h"
#include "core/http/http_listener.h"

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
    std::chrono::milliseconds idleTimeout{600000};
    std::function<void(const std::string&)> log;  // one line per session and per refusal
    bool perPhone = false;  // a folder per phone below `data`, several phones at once
    int maxSessions = 8;    // with perPhone: sessions running at once (more get 503)
    HttpLimits http;        // its `workers` is raised to the sessions that may run, plus some
    std::string tlsCert, tlsKey;  // PEM text of a certificate and its key: HTTPS only
};

class SyncServer {
public:
    explicit SyncServer(ServeConfig config);
    ~SyncServer();
    SyncServer(const SyncServer&) = delete;
    SyncServer& operator=(const SyncServer&) = delete;

    // Creates the data folder and points the stores at it (by default for the
    // whole process, see UseStoresOf). false with `error`.
    bool Prepare(std::string& error);
    // Prepare, then binds the address. false with `error`.
    bool Bind(std::string& error);
    // Handles one POST as the HTTP server does, on the caller's thread: it
    // waits for the session's answer. Needs Prepare (or Bind) first. A
    // session's address (RespURI) names the post's host, else the bound address.
    HttpAnswer Answer(const HttpPost& post);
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
