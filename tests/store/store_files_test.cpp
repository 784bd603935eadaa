// The store's files: paths and names, Save and Load, the atomic save and its
// failures, Backup and its recovery load, Delete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "golden_dbx.h"
#include "store_probe.h"
#include "support/temp_home.h"

namespace syncml::test {
namespace {

namespace fs = std::filesystem;

fs::path StoreFolder(const TempHome& home) {
    return home.data() / "Orvelle" / "Kestrune" / "SyncML";
}

// Builds the golden file's store through the public operations: two synced
// items with the handles 7 and 0x01020304 (from a scripted tick count), and
// one pending add that Save leaves out.
void FillGolden(CSyncMLDB_CT& store) {
    TickScript ticks({7, 0x01020304, 50});
    ticks.On(store);
    const CxString u1 = "u1", x = "x", pending = "pending";
    ASSERT_EQ(store.AddItem("ab", 2, &u1, false, nullptr), 7);
    ASSERT_EQ(store.CompleteAdd(7), 1);
    const int h = store.AddItem("q", 1, &x, false, "p");
    ASSERT_EQ(h, 0x01020304);
    ASSERT_EQ(store.ModifyItem(h, CxString()), 1);
    ASSERT_EQ(store.CompleteModify(h), 1);
    ASSERT_EQ(store.AddItem("zz", 2, &pending, false, nullptr), 50);
    store.UpdateAnchor("A1");
}

TEST(StoreFiles, PathsAndNamesOfEveryTypedStore) {
    TempHome home;
    const fs::path folder = StoreFolder(home);
    struct Case {
        CxString (*path)();
        const char* name;
    };
    const Case cases[] = {
        {[] { return ProbeOf<CSyncMLDB_CT>()._GetSaveFileName(); }, "SyncMLDB_CT.dbx"},
        {[] { return ProbeOf<CSyncMLDB_CAL>()._GetSaveFileName(); }, "SyncMLDB_CAL.dbx"},
        {[] { return ProbeOf<CSyncMLDB_TASK>()._GetSaveFileName(); }, "SyncMLDB_TASK.dbx"},
        {[] { return ProbeOf<CSyncMLDB_NOTE>()._GetSaveFileName(); }, "SyncMLDB_NOTE.dbx"},
        {[] { return ProbeOf<CSyncMLDB_BM>()._GetSaveFileName(); }, "SyncMLDB_BookMark.dbx"},
        {[] { return ProbeOf<CSyncMLDB_Message>()._GetSaveFileName(); }, "SyncMLDB_Message.dbx"},
        {[] { return ProbeOf<CSyncMLDB_MMS>()._GetSaveFileName(); }, "SyncMLDB_Mms.dbx"},
    };
    EXPECT_FALSE(fs::exists(folder));
    for (const Case& c : cases) {
        EXPECT_EQ(c.path(), (folder / c.name).string());
    }
    EXPECT_TRUE(fs::is_directory(folder));  // made on demand

    // The calendar's backup lies beside its store file.
    ProbeOf<CSyncMLDB_CAL> cal;
    EXPECT_EQ(cal._GetBackupFileName(), (folder / "SyncMLDB_CAL.dbx_Backup").string());
}

TEST(StoreFiles, FallsBackToTheTempFolderWithoutADataFolder) {
    TempHome home;
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    StoreProbe store;
    EXPECT_EQ(store._GetSaveFileName(), (home.root() / "tmp" / "SyncMLDB_CT.dbx").string());
}

TEST(StoreFiles, FileExistence) {
    TempHome home;
    StoreProbe store;
    EXPECT_EQ(store._IsFileExist(nullptr), 0);
    EXPECT_EQ(store._IsFileExist(""), 0);
    EXPECT_EQ(store._IsFileExist(store._GetSaveFileName().c_str()), 0);
    WriteFile(store._GetSaveFileName(), "x");
    EXPECT_EQ(store._IsFileExist(store._GetSaveFileName().c_str()), 1);
}

TEST(StoreFiles, SaveWritesTheGoldenBytesAndLoadReadsThemBack) {
    TempHome home;
    StoreProbe store;
    FillGolden(store);
    EXPECT_EQ(store._Verify(), 2);
    ASSERT_EQ(store.Save(), 1);
    const fs::path path = store._GetSaveFileName();
    EXPECT_EQ(ReadFile(path), kGolden);
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

    StoreProbe loaded;
    loaded.AddItem("stale", 5);  // Load replaces what was in memory
    ASSERT_EQ(loaded.Load(), 1);
    EXPECT_STREQ(loaded.GetLastAnchor(), "A1");
    ASSERT_EQ(loaded.GetItemCount(), 2);
    const SSyncML_CT_Item* a = loaded.items().GetAt(0);
    EXPECT_EQ(a->handle, 7);
    EXPECT_EQ(a->uid, "u1");
    EXPECT_EQ(DataOf(*a), "ab");
    EXPECT_EQ(a->status, SYNCML_CT_ITEM_SYNCED);
    EXPECT_EQ(a->sendOffset, -1);
    const SSyncML_CT_Item* b = loaded.items().GetAt(1);
    EXPECT_EQ(b->handle, 0x01020304);
    EXPECT_EQ(b->dataLength, 0);
    EXPECT_EQ(b->parentUid, "p");
}

TEST(StoreFiles, AnchorOnlyStore) {
    TempHome home;
    StoreProbe store;
    store.UpdateAnchor("abc");
    ASSERT_EQ(store.Save(), 1);
    EXPECT_EQ(ReadFile(store._GetSaveFileName()), Bytes({0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0}));
    StoreProbe loaded;
    EXPECT_EQ(loaded.Load(), 1);
    EXPECT_EQ(loaded.GetItemCount(), 0);
    EXPECT_STREQ(loaded.GetLastAnchor(), "abc");
}

TEST(StoreFiles, EmptyAnchorIsNotSaved) {
    TempHome home;
    StoreProbe store;
    const fs::path path = store._GetSaveFileName();
    WriteFile(path, "previous");
    const CxString uid = "u";
    store.CompleteAdd(store.AddItem("d", 1, &uid));
    EXPECT_EQ(store.Save(), 0);
    EXPECT_EQ(ReadFile(path), "previous");
}

TEST(StoreFiles, SaveReplacesALongerFileWhole) {
    TempHome home;
    StoreProbe store;
    const fs::path path = store._GetSaveFileName();
    WriteFile(path, std::string(1000, 'x'));
    store.UpdateAnchor("abc");
    ASSERT_EQ(store.Save(), 1);
    EXPECT_EQ(fs::file_size(path), 12u);
}

TEST(StoreFiles, LoadFailures) {
    TempHome home;
    StoreProbe store;
    const CxString uid = "kept";
    store.AddItem("d", 1, &uid);
    store.UpdateAnchor("mine");
    // No file: nothing changes.
    EXPECT_EQ(store.Load(), 0);
    EXPECT_EQ(store.GetItemCount(), 1);
    EXPECT_STREQ(store.GetLastAnchor(), "mine");

    // A damaged file: the complete records before the damage are loaded, the
    // result says the store is not usable.
    WriteFile(store._GetSaveFileName(), kGolden.substr(0, kFirstRecordEnd + 3));
    EXPECT_EQ(store.Load(), 0);
    ASSERT_EQ(store.GetItemCount(), 1);
    EXPECT_EQ(store.items().GetAt(0)->uid, "u1");
    EXPECT_STREQ(store.GetLastAnchor(), "A1");

    // An empty file and a folder in place of the file.
    WriteFile(store._GetSaveFileName(), "");
    EXPECT_EQ(store.Load(), 0);
    EXPECT_EQ(store.GetItemCount(), 0);
    fs::remove(store._GetSaveFileName());
    fs::create_directory(store._GetSaveFileName());
    store.AddItem("d", 1, &uid);
    EXPECT_EQ(store.Load(), 0);
    EXPECT_EQ(store.GetItemCount(), 1);
}

TEST(StoreFiles, EmptyUidSurvivesSaveAndLoad) {
    TempHome home;
    StoreProbe store;
    const CxString empty;
    store.CompleteAdd(store.AddItem("data", 4, &empty), nullptr);
    store.UpdateAnchor("a");
    ASSERT_EQ(store.Save(), 1);
    StoreProbe loaded;
    EXPECT_EQ(loaded.Load(), 1);
    ASSERT_EQ(loaded.GetItemCount(), 1);
    EXPECT_EQ(loaded.items().GetAt(0)->uid, "");
}

// Each case puts an obstacle in the way of the save; the save must say it
// failed and the previous store file must stay as it was.
struct SaveObstacle {
    const char* name;
    bool (*place)(const fs::path& store);  // false: cannot be set up here
};

const SaveObstacle kObstacles[] = {
    {"temporary path is a folder",
     [](const fs::path& store) { return fs::create_directory(store.string() + ".tmp"); }},
    {"store path is a folder with content",
     [](const fs::path& store) {
         fs::remove(store);
         fs::create_directories(store / "inside");
         return true;
     }},
    {"read-only folder",
     [](const fs::path& store) {
         if (geteuid() == 0) return false;  // root writes through permissions
         fs::permissions(store.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
         return true;
     }},
};

void PrintTo(const SaveObstacle& o, std::ostream* os) {
    *os << o.name;
}

class SaveFailure : public testing::TestWithParam<SaveObstacle> {};

TEST_P(SaveFailure, ReportsFailureAndKeepsThePreviousFile) {
    TempHome home;
    StoreProbe store;
    FillGolden(store);
    ASSERT_EQ(store.Save(), 1);
    const fs::path path = store._GetSaveFileName();
    const std::string before = ReadFile(path);

    if (!GetParam().place(path)) GTEST_SKIP() << "obstacle cannot be set up here (running as root)";
    const bool storeIsFolder = fs::is_directory(path);
    store.UpdateAnchor("B2");
    EXPECT_EQ(store.Save(), 0);
    if (!storeIsFolder) {
        EXPECT_EQ(ReadFile(path), before);
    }
    // No temporary file is left behind unless it was the obstacle itself.
    const fs::path temp = path.string() + ".tmp";
    EXPECT_TRUE(!fs::exists(fs::symlink_status(temp)) || fs::is_directory(temp));
    fs::permissions(path.parent_path(), fs::perms::owner_all);
}

INSTANTIATE_TEST_SUITE_P(Table, SaveFailure, testing::ValuesIn(kObstacles),
                         [](const testing::TestParamInfo<SaveObstacle>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// A link planted at the name of a temporary file (store or backup copy) is
// never written through, whatever it points at: the file is made fresh beside
// it. Store files are 0600 and new folders 0700 whatever the umask; a tighter
// mode the user gave a file is kept.
TEST(StoreFiles, TemporaryFilesAreFreshAndPrivate) {
    TempHome home;
    const mode_t oldMask = ::umask(0);
    StoreProbe store;
    FillGolden(store);
    ASSERT_EQ(store.Save(), 1);
    const fs::path path = store._GetSaveFileName();
    const fs::path backup = store._GetBackupFileName();
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(StoreFolder(home)).permissions(), fs::perms::owner_all);

    const fs::path victim = home.root() / "victim";
    WriteFile(victim, "not yours");
    for (const fs::path& temp : {fs::path(path.string() + ".tmp"), fs::path(backup.string() + ".tmp")}) {
        fs::create_symlink(victim, temp);
        // Backup copies the store over its temporary name, Save writes its own.
        ASSERT_EQ(store.Backup(), 1) << temp;
        store.UpdateAnchor("B2");
        ASSERT_EQ(store.Save(), 1) << temp;
        EXPECT_EQ(ReadFile(victim), "not yours") << temp;
        EXPECT_FALSE(fs::exists(fs::symlink_status(temp))) << temp;
    }
    EXPECT_EQ(fs::status(backup).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(path, fs::perms::owner_read);
    ASSERT_EQ(store.Save(), 1);
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read);
    ::umask(oldMask);
}

TEST(StoreFiles, SaveFailsWhenTheDataFolderIsAFile) {
    TempHome home;
    const fs::path blocker = home.root() / "not-a-folder";
    WriteFile(blocker, "x");
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    StoreProbe store;
    store.UpdateAnchor("a");
    EXPECT_EQ(store.Save(), 0);
    EXPECT_EQ(ReadFile(blocker), "x");
}

TEST(StoreFiles, BackupCopiesTheStoreFile) {
    TempHome home;
    StoreProbe store;
    FillGolden(store);
    ASSERT_EQ(store.Save(), 1);
    store.backup().Append(std::make_unique<SSyncML_CT_Item>());
    WriteFile(store._GetBackupFileName(), "older backup");
    EXPECT_EQ(store.Backup(), 1);
    EXPECT_EQ(ReadFile(store._GetBackupFileName()), kGolden);
    EXPECT_EQ(store.backup().GetCount(), 0);
    EXPECT_EQ(store.GetItemCount(), 3);  // memory untouched

    store.Delete();
    EXPECT_FALSE(fs::exists(store._GetSaveFileName()));
    store.Delete();  // missing is no error
    store.DeleteBackup();
    EXPECT_FALSE(fs::exists(store._GetBackupFileName()));
    store.DeleteBackup();
}

TEST(StoreFiles, BackupWithoutStoreFileRecoversIntoTheBackupList) {
    TempHome home;
    StoreProbe store;
    WriteFile(store._GetBackupFileName(), kGolden);
    // Items the host entered for a write session stay where they are.
    const CxString mine = "host item";
    const int handle = store.AddItem("new", 3, &mine);
    store.UpdateAnchor("current");

    EXPECT_EQ(store.Backup(), 0);
    ASSERT_EQ(store.backup().GetCount(), 2);
    EXPECT_EQ(store.backup().GetAt(0)->uid, "u1");
    EXPECT_EQ(store.backup().GetAt(1)->parentUid, "p");
    EXPECT_STREQ(store.GetLastAnchor(), "A1");
    ASSERT_EQ(store.GetItemCount(), 1);
    EXPECT_EQ(store.items().GetAt(0)->handle, handle);
    EXPECT_EQ(store.GetPreAddCount(), 1);

    // Neither file: nothing to recover, the backup list is emptied.
    store.DeleteBackup();
    EXPECT_EQ(store.Backup(), 0);
    EXPECT_EQ(store.backup().GetCount(), 0);
    EXPECT_EQ(store.GetItemCount(), 1);
}

// The files through a failed session and the next one: only the backup is
// left, and the next Backup recovers the synced items from it.
TEST(StoreFiles, FailedSessionLeavesOnlyTheBackup) {
    TempHome home;
    StoreProbe store;
    FillGolden(store);
    ASSERT_EQ(store.Save(), 1);
    // Session start.
    EXPECT_EQ(store.Backup(), 1);
    store.Delete();
    // Session fails: save, back up, remove.
    EXPECT_EQ(store.Save(), 1);
    EXPECT_EQ(store.Backup(), 1);
    store.Delete();
    EXPECT_FALSE(fs::exists(store._GetSaveFileName()));
    EXPECT_EQ(ReadFile(store._GetBackupFileName()), kGolden);

    StoreProbe next;
    EXPECT_EQ(next.Load(), 0);
    EXPECT_EQ(next.Backup(), 0);
    EXPECT_EQ(next.backup().GetCount(), 2);
}

// The end state of a failed session written in one step: the backup holds
// what Save would have written, the store file is gone, and a failing write
// (or an empty anchor) leaves both files as they were.
TEST(StoreFiles, SaveAsBackupWritesTheBackupAndRemovesTheStoreFile) {
    TempHome home;
    StoreProbe store;
    FillGolden(store);
    ASSERT_EQ(store.Save(), 1);
    const fs::path path = store._GetSaveFileName();
    const fs::path backup = store._GetBackupFileName();
    WriteFile(backup, "older backup");

    // The backup's temporary path blocked: nothing changes.
    fs::create_directory(backup.string() + ".tmp");
    EXPECT_EQ(store.SaveAsBackup(), 0);
    EXPECT_EQ(ReadFile(path), kGolden);
    EXPECT_EQ(ReadFile(backup), "older backup");
    fs::remove(backup.string() + ".tmp");

    StoreProbe empty;
    EXPECT_EQ(empty.SaveAsBackup(), 0);
    EXPECT_EQ(ReadFile(path), kGolden);
    EXPECT_EQ(ReadFile(backup), "older backup");

    EXPECT_EQ(store.SaveAsBackup(), 1);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadFile(backup), kGolden);
    EXPECT_FALSE(fs::exists(backup.string() + ".tmp"));
    // Without a store file it is written all the same.
    WriteFile(backup, "older backup");
    EXPECT_EQ(store.SaveAsBackup(), 1);
    EXPECT_EQ(ReadFile(backup), kGolden);

    StoreProbe next;
    EXPECT_EQ(next.Load(), 0);
    EXPECT_EQ(next.Backup(), 0);
    EXPECT_EQ(next.backup().GetCount(), 2);
}

TEST(StoreFiles, LoadIntoAnotherListStillResets) {
    TempHome home;
    StoreProbe store;
    WriteFile(store._GetSaveFileName(), kGolden);
    const CxString uid = "x";
    store.AddItem("d", 1, &uid);
    CSyncMLItemList other;
    EXPECT_EQ(store._Load(store._GetSaveFileName().c_str(), other), 1);
    EXPECT_EQ(other.GetCount(), 2);
    EXPECT_EQ(store.GetItemCount(), 0);
    EXPECT_EQ(store._Load(nullptr, other), 0);
}

TEST(StoreFiles, CopiesAreDeepAndIndependent) {
    TempHome home;
    StoreProbe store;
    FillGolden(store);
    CSyncMLDB_CT copy(store);
    EXPECT_EQ(copy.GetItemCount(), 3);
    EXPECT_STREQ(copy.GetLastAnchor(), "A1");
    copy.RollBack();
    copy.CompleteDelete(copy.DeleteItem(CxString("u1")));
    EXPECT_EQ(copy.GetItemCount(), 1);
    EXPECT_EQ(store.GetItemCount(), 3);
    CxString text;
    EXPECT_EQ(store.GetItem(7, text), 1);
    EXPECT_EQ(text, "ab");

    CSyncMLDB_CAL cal;
    CSyncMLDB_CAL calCopy;
    calCopy = cal;
    EXPECT_EQ(calCopy.GetItemCount(), 0);
}

}  // namespace
}  // namespace syncml::test
