// `syncml-host demo` and `serve`: registered with their options here; the
// work is done by the session backends of the build (cmd_demo.cpp, cmd_serve.cpp).
#include <memory>

#include "cli/commands.h"
#include "cli/output.h"

namespace syncml::host::cli {

// Hands RunDemoCommand and RunServeCommand over as this build's two backends, in brace order.
SessionBackends BuiltInSessionBackends() {
    return {RunDemoCommand, RunServeCommand};
}

// The backends are copied into the callbacks and checked only when the action runs, so both
// commands and their help exist even in a build whose backend is empty, which then fails with a
// message.
void AddSessionCommands(CLI::App& app, Action& action, const SessionBackends& backends) {
    auto d = std::make_shared<DemoOptions>();
    CLI::App* demo = app.add_subcommand("demo", "Sync a PC folder with the built-in simulated phone");
    demo->add_option("--data", d->data,
                     "The PC folder; a sample folder is made there when it is missing or empty "
                     "(default: ./syncml-demo)");
    demo->add_flag("--json", d->json, "Print the summary as JSON");
    // Copied so that the callbacks do not refer to `backends` after this function returns.
    auto runDemo = backends.demo;
    demo->callback([d, runDemo, &action] {
        action = [d, runDemo] {
            if (!runDemo) return Fail("demo", "not available in this build (it has no session engine)");
            return runDemo(*d);
        };
    });

    auto s = std::make_shared<ServeOptions>();
    CLI::App* serve = app.add_subcommand("serve", "Serve SyncML over HTTP for phones and other SyncML clients");
    serve->add_option("--data", s->data, "The PC folder")->required();
    // Port 0 asks for any free port, which the backend prints at start.
    serve->add_option("--port", s->port, "TCP port (default 8080; 0: any free port, printed at start)")
        ->check(CLI::Range(0, 65535));
    serve->add_option("--bind", s->bind, "Address to listen on (default 127.0.0.1)");
    serve->add_option("--profile", s->profile, "Phone profile: generic (default; standard SyncML DS clients) or recipient");
    auto* user = serve->add_option("--user", s->user, "User name the phone must give (with --password or --password-file)");
    auto* password = serve->add_option("--password", s->password, "Password the phone must give");
    auto* passwordFile = serve->add_option("--password-file", s->passwordFile,
                                           "File whose first line is the password (keeps it off the command line)");
    serve->add_option("--auth", s->auth, "Credentials taken from the phone: basic, md5 or any (default any)")
        ->check(CLI::IsMember({"basic", "md5", "any"}, CLI::ignore_case));
    // --password and --password-file each require --user, and the two exclude each other; that
    // --user needs one of them is checked in the callback below.
    password->needs(user);
    passwordFile->needs(user);
    passwordFile->excludes(password);
    serve->add_option("--tls-cert", s->tlsCert, "PEM certificate: serve HTTPS only (with --tls-key)");
    auto* tlsKey = serve->add_option("--tls-key", s->tlsKey, "PEM private key of --tls-cert");
    // --tls-cert and --tls-key each require the other.
    tlsKey->needs(serve->get_option("--tls-cert"));
    serve->get_option("--tls-cert")->needs(tlsKey);
    serve->add_flag("--insecure-no-auth", s->insecureNoAuth,
                    "Allow an address beyond loopback without --user: anyone who reaches it reads and changes "
                    "the folder");
    // The footer is shown at the end of the help for serve.
    serve->footer(
        "What is checked: with --user, the first message of every session must carry that user's credentials "
        "(MD5 digest or Basic, as --auth says; a phone without them is challenged, MD5 unless only basic is "
        "taken). Nothing is made for a phone before they pass: no session, no store, no folder. Wrong "
        "credentials are throttled per client address (10 tries, then a wait that doubles, up to 10 minutes; "
        "HTTP 429). Every later message of a session must go to the session's own address, which the server "
        "hands the phone as RespURI (/sync/<128-bit random token>) and must carry the session's Source and "
        "SessionID. Without --user any phone is served unseen, so the server binds beyond loopback only with "
        "--user or --insecure-no-auth. Limits whatever a client sends: bodies up to 16 MiB (1 MiB for a "
        "session's first message), announced or chunked; compressed bodies refused (415); 16 connections per "
        "address; a connection silent for 15 s is closed, headers must be in within 20 s and a body within "
        "60 s.\n"
        "To reach it from a phone on your network: --bind <the PC's LAN address> --user U --password-file F, "
        "and --tls-cert/--tls-key when the phone speaks HTTPS (Basic credentials travel in clear over HTTP; "
        "MD5 ones do not reveal the password but the data does travel in clear). Files it writes are 0600 "
        "and its folders 0700.");
    serve->add_flag("--once", s->once, "Stop after one session");
    serve->add_flag("--allow-mass-delete", s->allowMassDelete,
                    "Let a session remove more than half of a datastore's files (without it they are kept and go "
                    "back to the phone)");
    serve->add_flag("--per-phone", s->perPhone,
                    "Give each phone a folder of its own, DATA/<phone id>/, and serve several phones at once");
    // Range 1..256; the help ties it to --per-phone.
    serve->add_option("--sessions", s->sessions, "With --per-phone: sessions served at once (default 8)")
        ->check(CLI::Range(1, 256));
    serve->add_option("--timeout", s->timeout, "Seconds a session waits for the phone's next message, counted from the server's last answer "
                    "(the phone's thinking time; default 600)")
        ->check(CLI::Range(1, 86400));
    auto runServe = backends.serve;
    serve->callback([s, runServe, &action] {
        // needs() cannot say that --user requires one of two options, so it is checked once
        // parsing is done; the thrown CLI::RequiresError comes out as a CLI11 parse error.
        if (!s->user.empty() && s->password.empty() && s->passwordFile.empty()) {
            throw CLI::RequiresError("--user", "--password or --password-file");
        }
        action = [s, runServe] {
            // An empty serve backend turns into a failure when run, not at registration.
            if (!runServe) return Fail("serve", "not available in this build (it has no session engine)");
            return runServe(*s);
        };
    });
}

}  // namespace syncml::host::cli
