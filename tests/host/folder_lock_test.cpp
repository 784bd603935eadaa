// One writer per data folder: the lock refuses a second holder (in this
// process or another), names the holder, and is taken over when its holder
// was killed. The sub-commands that change a folder are refused while it is held.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/folders/folder_lock.h"
#include "host/run_tool.h"
#include "support/temp_home.h"

namespace {

using syncml::host::FolderLock;
using syncml::test::TempHome;

TEST(FolderLock, SecondHolderIsRefusedWithTheFirstNamedUntilReleased) {
    TempHome home;
    const auto data = home.root() / "pc";
    FolderLock first, second;
    std::string error;
    ASSERT_TRUE(first.Acquire(data, "syncml-host serve", error)) << error;
    EXPECT_FALSE(second.Acquire(data, "syncml-host demo", error));
    EXPECT_FALSE(second.Held());
    EXPECT_NE(error.find("syncml-host serve (process " + std::to_string(::getpid()) + ")"), std::string::npos)
        << error;
    EXPECT_NE(error.find(data.string()), std::string::npos) << error;
    first.Release();
    EXPECT_TRUE(second.Acquire(data, "syncml-host demo", error)) << error;
}

TEST(FolderLock, LockOfAKilledProcessIsTakenOver) {
    TempHome home;
    const auto data = home.root() / "pc";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderLock lock;
        std::string ignored;
        const char ok = lock.Acquire(data, "syncml-host sync", ignored) ? '1' : '0';
        if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
        ::pause();  // held until killed
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, '1');

    FolderLock mine;
    std::string error;
    EXPECT_FALSE(mine.Acquire(data, "syncml-host demo", error));
    EXPECT_NE(error.find("syncml-host sync (process " + std::to_string(child) + ")"), std::string::npos) << error;

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(std::filesystem::exists(syncml::host::FolderLockPath(data)));  // left behind
    EXPECT_TRUE(mine.Acquire(data, "syncml-host demo", error)) << error;
}

// Every sub-command that writes a data folder gives up at once, naming the holder.
TEST(FolderLock, CommandsOnAHeldFolderExitNamingTheHolder) {
    TempHome home;
    const auto data = home.root() / "pc";
    FolderLock held;
    std::string error;
    ASSERT_TRUE(held.Acquire(data, "syncml-host serve", error)) << error;
    const std::string folder = "'" + data.string() + "'";
    const std::string commands[] = {
        "demo --data " + folder,
        "serve --port 0 --data " + folder,
        "sync --phone tcp:127.0.0.1:9 --data " + folder,
        "restore --data " + folder + " 20260101-000000-contacts",
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args);
        const auto r = syncml::host::test::RunTool(home.root(), args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("is in use by syncml-host serve (process " + std::to_string(::getpid()) + ")"),
                  std::string::npos)
            << r.err;
    }
}

}  // namespace
