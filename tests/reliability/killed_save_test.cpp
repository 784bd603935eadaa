// A process killed while it saves a store: a child saves a big store over and
// over, alternating between two versions, and is killed with SIGKILL at a
// random moment; each time the store file must load and be one of the two
// versions, never a mix or a cut-off file. The same for a copy to the backup.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scenario_support.h"
#include "syncml/store.h"

namespace fs = std::filesystem;
using namespace syncml::scenario;

namespace {

// "prefix" followed by the number (built by appending: the compiler warns about some concatenations).
std::string Named(const char* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

constexpr int kItems = 3000;  // about 1.5 MB of store file: a save takes a while

// Fills `store` with version `v` of the items: every item's text and the anchor name the version.
void Fill(CSyncMLDB_CT& store, int v) {
    store.Reset();
    for (int i = 0; i < kItems; ++i) {
        const CxString uid = Named("item", i);
        const std::string card = Card(Named("v", v) + Named(" card ", i), 500);
        store.AddItem(card.data(), static_cast<int>(card.size()), &uid);
        store.CompleteAdd(uid);
    }
    store.UpdateAnchor(CxString(Named("anchor-v", v)));
}

// Which version the file holds: 0 or 1, -1 when it does not load or mixes them.
int VersionOf(const fs::path& file) {
    FileContents contents;
    if (!ReadStoreFile(file, contents)) return -1;
    const int v = contents.anchor == "anchor-v0" ? 0 : contents.anchor == "anchor-v1" ? 1 : -1;
    if (v < 0 || contents.items.size() != static_cast<std::size_t>(kItems)) return -1;
    for (int i = 0; i < kItems; ++i) {
        const auto it = contents.items.find(Named("item", i));
        if (it == contents.items.end()) return -1;
        if (it->second != Card(Named("v", v) + Named(" card ", i), 500)) return -1;
    }
    return v;
}

enum class Writer { Save, Backup };

// Forks a child that writes the store file (or its backup) in a loop, kills it
// after a random delay and checks the file; `rounds` times.
void KillWhileWriting(Writer writer, int rounds) {
    syncml::test::TempHome home;
    const fs::path file = writer == Writer::Save ? StoreFile(home) : BackupFile(home);
    {
        CSyncMLDB_CT store;
        Fill(store, 0);
        ASSERT_EQ(store.Save(), 1);
        if (writer == Writer::Backup) {
            ASSERT_EQ(store.Backup(), 1);
        }
    }
    ASSERT_EQ(VersionOf(file), 0);
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayUs(0, 40000);
    int seen[2] = {0, 0};
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Both versions prepared up front, then the parent is told: the loop only writes.
            CSyncMLDB_CT stores[2];
            Fill(stores[0], 0);
            Fill(stores[1], 1);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1) _exit(1);
            for (int v = 1;; v ^= 1) {
                stores[v].Save();
                if (writer == Writer::Backup) stores[v].Backup();
            }
        }
        ::close(ready[1]);
        char go = 0;
        const bool started = ::read(ready[0], &go, 1) == 1;
        ::close(ready[0]);
        if (started) usleep(static_cast<useconds_t>(delayUs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(started && WIFSIGNALED(status));
        const int v = VersionOf(file);
        ASSERT_NE(v, -1) << "round " << round << ": the file is broken";
        ++seen[v];
    }
    std::printf("%d kills while writing: version 0 left %d times, version 1 %d times\n", rounds, seen[0], seen[1]);
    // Kills that all landed before the first write would prove nothing.
    EXPECT_GT(seen[1], 0);
}

TEST(KilledWhileSaving, TheStoreFileIsTheOldOrTheNewOneNeverABrokenOne) {
    KillWhileWriting(Writer::Save, 40);
}

TEST(KilledWhileSaving, TheBackupIsTheOldOrTheNewOneNeverABrokenOne) {
    KillWhileWriting(Writer::Backup, 25);
}

}  // namespace
