// The machine's file calls of the stores under a full disk and a read-only
// folder (faults injected below them, in the C library's calls): every call
// that cannot complete says so, and leaves the files as they were, with no
// temporary file behind.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "file_faults.h"
#include "platform/environment.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using syncml::test::ReadFile;
using syncml::test::WriteFile;
using syncml::test::libc::DiskFault;

namespace {

struct FileCall {
    const char* name;
    std::function<bool(syncml::platform::Environment&, const fs::path&)> call;
    bool refusedWhenFull;  // a full disk refuses it (a read-only folder refuses them all)
};

const FileCall kCalls[] = {
    {"write over a file", [](auto& env, const fs::path& d) { return env.WriteFileAtomically(d / "a", "new"); }, true},
    {"write a new file", [](auto& env, const fs::path& d) { return env.WriteFileAtomically(d / "new", "new"); }, true},
    {"copy to a new file", [](auto& env, const fs::path& d) { return env.CopyFile(d / "a", d / "copy"); }, true},
    {"rename over a file", [](auto& env, const fs::path& d) { return env.ReplaceFile(d / "a", d / "b"); }, false},
    {"delete a file", [](auto& env, const fs::path& d) { return env.DeleteFile(d / "a"); }, false},
};

// A folder holding the files "a" and "b".
fs::path TwoFiles(const syncml::test::TempHome& home) {
    const fs::path dir = home.root() / "files";
    fs::create_directories(dir);
    WriteFile(dir / "a", "old a");
    WriteFile(dir / "b", "old b");
    return dir;
}

TEST(SystemFiles, RefusedCallsLeaveTheFilesAsTheyWere) {
    for (const DiskFault fault : {DiskFault::Full, DiskFault::ReadOnly}) {
        for (const FileCall& c : kCalls) {
            const bool refused = fault == DiskFault::ReadOnly || c.refusedWhenFull;
            if (!refused) continue;
            SCOPED_TRACE(std::string(fault == DiskFault::Full ? "full disk, " : "read-only folder, ") + c.name);
            syncml::test::TempHome home;
            const fs::path dir = TwoFiles(home);
            syncml::platform::SystemEnvironment env;
            const int before = syncml::test::libc::DiskFaultsInjected();
            bool result = true;
            {
                syncml::test::libc::ScopedDiskFault armed(fault, dir);
                result = c.call(env, dir);
            }
            EXPECT_FALSE(result);
            EXPECT_GT(syncml::test::libc::DiskFaultsInjected(), before) << "nothing refused";
            EXPECT_EQ(ReadFile(dir / "a"), "old a");
            EXPECT_EQ(ReadFile(dir / "b"), "old b");
            std::size_t entries = 0;
            for (const auto& entry : fs::directory_iterator(dir)) {
                ++entries;
                EXPECT_TRUE(entry.path().filename() == "a" || entry.path().filename() == "b") << entry.path();
            }
            EXPECT_EQ(entries, 2u);
        }
    }
}

// With nothing armed the same calls do their work (the table above is no
// table of calls that always fail).
TEST(SystemFiles, UnarmedCallsSucceed) {
    for (const FileCall& c : kCalls) {
        SCOPED_TRACE(c.name);
        syncml::test::TempHome home;
        const fs::path dir = TwoFiles(home);
        syncml::platform::SystemEnvironment env;
        EXPECT_TRUE(c.call(env, dir));
    }
}

}  // namespace
