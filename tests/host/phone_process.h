// `syncml-host phone ...` as a background process for the tests of the
// commands that talk to a phone.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The test's own environment, handed unchanged to the spawned tool.
extern char** environ;

namespace syncml::host::test {

// `syncml-host phone ...` running in the background; its address is the one it prints.
class PhoneProcess {
public:
    // Blocks until the tool's first output line arrives or the pipe closes. Address() stays empty
    // when that line lacks "listening on " or the spawn fails, and also when pipe() fails, in
    // which case no process starts and pid_ stays -1.
    explicit PhoneProcess(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> all{SYNCML_HOST_EXE, "phone"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Only the parent reads the pipe, so the child's copy of the read end is closed.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, SYNCML_HOST_EXE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // If the parent kept its write end open, fgets would never see end of file when the tool
        // exits before printing.
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[512] = {};
        if (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
            const std::string text(line);
            const std::size_t at = text.find("listening on ");
            if (at != std::string::npos) address_ = text.substr(at + 13, text.find_last_not_of("\r\n") - at - 12);
        }
        if (f != nullptr) fclose(f);
    }
    // Sends SIGTERM, then waits on the child so it is reaped before the object goes.
    ~PhoneProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    const std::string& Address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace syncml::host::test
