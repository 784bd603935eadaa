// A process killed while it saves a store: a child saves a big store over and
// over, alternating between two versions, and is killed with SIGKILL at a
// random moment; each time the store file must load and be one of the two
// versions, never a mix or a cut-off file. The same for a copy to the backup.
#include <chrono>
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

// Forks a child that writes the store file (or its backup) in a loop and
// tells each write it completed; kills it at a random moment of a write and
// checks the file; `rounds` times.
void KillWhileWriting(Writer writer, int rounds) {
    syncml::test::TempHome home;
    const fs::path file = writer == Writer::Save ? StoreFile(home) : BackupFile(home);
    // Both versions prepared before the children are made: they only write.
    CSyncMLDB_CT stores[2];
    Fill(stores[0], 0);
    Fill(stores[1], 1);
    // For the backup, each version's store file is kept aside and linked into
    // place in no time, so that the copy to the backup is what takes the time.
    const fs::path aside[2] = {home.root() / "v0.dbx", home.root() / "v1.dbx"};
    for (int v : {1, 0}) {
        ASSERT_EQ(stores[v].Save(), 1);
        fs::copy_file(StoreFile(home), aside[v], fs::copy_options::overwrite_existing);
    }
    if (writer == Writer::Backup) {
        ASSERT_EQ(stores[0].Backup(), 1);
    }
    ASSERT_EQ(VersionOf(file), 0);
    std::mt19937 random(20261213);
    int seen[2] = {0, 0};
    for (int round = 0; round < rounds; ++round) {
        int done[2];
        ASSERT_EQ(pipe(done), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(done[0]);
            const fs::path store = StoreFile(home);
            const fs::path link = store.string() + ".link";
            for (int v = 1;; v ^= 1) {
                if (writer == Writer::Save) {
                    stores[v].Save();
                } else {
                    std::error_code ec;
                    fs::create_hard_link(aside[v], link, ec);
                    fs::rename(link, store, ec);
                    stores[v].Backup();
                }
                const char written = static_cast<char>(v);
                if (::write(done[1], &written, 1) != 1) _exit(1);
            }
        }
        ::close(done[1]);
        // Two writes tell how long one takes; one more now and then, so that
        // either version is the one being written when the kill comes.
        char written = 0;
        bool ok = ::read(done[0], &written, 1) == 1;
        const auto first = std::chrono::steady_clock::now();
        ok = ok && ::read(done[0], &written, 1) == 1;
        const auto period = std::chrono::steady_clock::now() - first;
        if (ok && random() % 2) ok = ::read(done[0], &written, 1) == 1;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(period).count();
        if (ok) usleep(static_cast<useconds_t>(random() % static_cast<unsigned>(us > 1 ? us : 1)));
        kill(child, SIGKILL);
        ::close(done[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(ok && WIFSIGNALED(status));
        const int v = VersionOf(file);
        ASSERT_NE(v, -1) << "round " << round << ": the file is broken";
        ++seen[v];
    }
    std::printf("%d kills while writing: version 0 left %d times, version 1 %d times\n", rounds, seen[0], seen[1]);
    // Each kill came after at least two completed writes, at a random moment
    // of the next one (which version is left depends on the timing: under
    // valgrind or a sanitizer the proportions differ, so they are only shown).
}

TEST(KilledWhileSaving, TheStoreFileIsTheOldOrTheNewOneNeverABrokenOne) {
    KillWhileWriting(Writer::Save, 40);
}

TEST(KilledWhileSaving, TheBackupIsTheOldOrTheNewOneNeverABrokenOne) {
    KillWhileWriting(Writer::Backup, 25);
}

}  // namespace
