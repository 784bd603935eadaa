// The per-thread store folder: threads that each set a folder of their own
// save and load their stores there, at the same time, while a thread without
// one keeps using the process-wide data folder.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "syncml/data_folder.h"
#include "scenario_support.h"
#include "syncml/store.h"

namespace fs = std::filesystem;
using namespace syncml::scenario;

namespace {

TEST(ThreadStoreFolder, EachThreadSavesAndLoadsInItsOwnFolder) {
    syncml::test::TempHome home;
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    std::vector<int> loaded(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            syncml::platform::SetThreadAppDataFolder((home.root() / (Named("phone", t))).string());
            for (int round = 0; round < 20; ++round) {
                CSyncMLDB_CT store;
                const std::string card = Card(Named("thread ", t) + Named(" round ", round));
                const CxString uid = Named("u", t);
                store.AddItem(card.data(), static_cast<int>(card.size()), &uid);
                store.CompleteAdd(uid);
                store.UpdateAnchor(CxString(Named("a", round)));
                if (store.Save() != 1) return;
                CSyncMLDB_CT again;
                if (again.Load() != 1 || Data(again) != Data(store)) return;
                ++loaded[t];
            }
            syncml::platform::SetThreadAppDataFolder("");
        });
    }
    for (auto& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(loaded[t], 20) << "thread " << t;
        const fs::path folder = home.root() / (Named("phone", t));
        EXPECT_TRUE(fs::exists(folder / "Orvelle/Kestrune/SyncML/SyncMLDB_CT.dbx"));
        // Read back through this thread, pointed at that folder for the moment.
        syncml::platform::SetThreadAppDataFolder(folder.string());
        CSyncMLDB_CT store;
        EXPECT_EQ(store.Load(), 1);
        syncml::platform::SetThreadAppDataFolder("");
        EXPECT_STREQ(store.GetLastAnchor(), "a19");
        const auto data = Data(store);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data.begin()->second, Card(Named("thread ", t) + " round 19"));
    }
    // No thread wrote to the process-wide folder, which this thread still uses.
    EXPECT_FALSE(fs::exists(StoreFile(home)));
    EXPECT_EQ(syncml::platform::AppDataFolder(), home.data().string());
}

TEST(ThreadStoreFolder, ARelativeOrEmptyFolderRemovesTheOverride) {
    syncml::test::TempHome home;
    for (const char* folder : {"relative/folder", ""}) {
        syncml::platform::SetThreadAppDataFolder((home.root() / "own").string());
        EXPECT_EQ(syncml::platform::AppDataFolder(), (home.root() / "own").string());
        syncml::platform::SetThreadAppDataFolder(folder);
        EXPECT_EQ(syncml::platform::AppDataFolder(), home.data().string()) << '"' << folder << '"';
    }
}

// The exported setting hosts use: a relative folder is refused and keeps the
// current one; NULL and "" remove it.
TEST(ThreadStoreFolder, ExportedSettingRefusesRelativeFolders) {
    syncml::test::TempHome home;
    const std::string own = (home.root() / "own").string();
    ASSERT_EQ(SyncMLSetThreadDataFolder(own.c_str()), 1);
    EXPECT_EQ(syncml::platform::AppDataFolder(), own);
    EXPECT_EQ(SyncMLSetThreadDataFolder("relative/folder"), 0);
    EXPECT_EQ(syncml::platform::AppDataFolder(), own);
    EXPECT_EQ(SyncMLSetThreadDataFolder(nullptr), 1);
    EXPECT_EQ(syncml::platform::AppDataFolder(), home.data().string());
    ASSERT_EQ(SyncMLSetThreadDataFolder(own.c_str()), 1);
    EXPECT_EQ(SyncMLSetThreadDataFolder(""), 1);
    EXPECT_EQ(syncml::platform::AppDataFolder(), home.data().string());
}

}  // namespace
