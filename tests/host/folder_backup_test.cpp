// The way back from a session: what a session overwrites, removes or creates
// in a datastore folder is kept in a backup first; a restore puts the folder
// back as it was before any session (and can itself be undone); backups stay
// within their bounds; a session that cannot back up changes nothing; and a
// session that would remove most of the PC's files removes none without leave.
#include <gtest/gtest.h>

#include "core/backup/backup_list.h"
#include "core/backup/folder_restore.h"
#include "core/backup/session_backup.h"
#include "folder_sync_fixture.h"
#include "host/run_tool.h"

namespace syncml::host {
namespace {

using FileMap = std::map<std::string, std::string>;

class HostFolderBackup : public HostFolderSync {
protected:
    void SetUp() override { AllowMassDelete(false); }
    void InStep(const FileMap& files) {
        for (const auto& [name, text] : files) Put(name, text);
        Sync();
        session_ = FakeSession{};
    }
    std::vector<std::string> Ids() {
        std::vector<std::string> ids;
        for (const auto& b : ListBackups(Dir())) ids.push_back(b.id);
        return ids;
    }
    RestoreReport Restore(const std::string& id) {
        RestoreReport report;
        std::string error;
        EXPECT_TRUE(RestoreBefore(Dir(), id, report, error)) << error;
        return report;
    }
};

TEST_F(HostFolderBackup, RestoreUndoesASessionAndEveryLaterOneAndCanBeUndone) {
    const FileMap before{{"a.vcf", "A1"}, {"b.vcf", "B1"}, {"c.vcf", "C1"}};
    InStep(before);
    EXPECT_TRUE(Ids().empty());  // nothing was changed on the PC

    session_.phone = [](CSyncMLDB_CT& s) {
        PhoneReplaces(s, UidOf(s, "A1"), "A2");
        PhoneDeletes(s, UidOf(s, "B1"));
        PhoneAdds(s, "z", "Z1");
    };
    auto first = Sync();
    ASSERT_FALSE(first.finish.backupId.empty());
    session_ = FakeSession{};
    session_.phone = [](CSyncMLDB_CT& s) { PhoneReplaces(s, UidOf(s, "C1"), "C2"); };
    Sync();
    const FileMap after{{"a.vcf", "A2"}, {"c.vcf", "C2"}, {"z.vcf", "Z1"}};
    ASSERT_EQ(Files(), after);

    const auto backups = ListBackups(Dir());
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].id, first.finish.backupId);
    EXPECT_EQ(backups[0].manifest.datastore, "contacts");
    EXPECT_EQ(backups[0].kept, 2);     // a overwritten, b removed
    EXPECT_EQ(backups[0].created, 1);  // z

    const auto restored = Restore(first.finish.backupId);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(restored.undone.size(), 2u);
    EXPECT_EQ(restored.removed, (std::vector<std::string>{"z.vcf"}));

    // The restored folder is a PC change like any other: the next session sends it.
    session_ = FakeSession{};
    Sync();
    std::sort(session_.sentReplaces.begin(), session_.sentReplaces.end());
    EXPECT_EQ(session_.sentReplaces, (std::vector<std::string>{"A1", "C1"}));
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"B1"}));
    EXPECT_EQ(session_.sentDeletes.size(), 1u);

    // The restore kept what it changed: going back before it gives the state after the sessions.
    ASSERT_FALSE(restored.backupId.empty());
    Restore(restored.backupId);
    EXPECT_EQ(Files(), after);
}

// The command lists the backups and goes back before one of them.
TEST_F(HostFolderBackup, RestoreCommandListsAndRestores) {
    const FileMap before{{"a.vcf", "A1"}, {"b.vcf", "B1"}};
    InStep(before);
    session_.phone = [](CSyncMLDB_CT& s) { PhoneDeletes(s, UidOf(s, "A1")); };
    const std::string id = Sync().finish.backupId;
    ASSERT_EQ(Files(), (FileMap{{"b.vcf", "B1"}}));
    const std::string data = "--data '" + Dir().string() + "'";

    auto listed = syncml::host::test::RunTool(home_.root(), "restore " + data);
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(listed.out.find(id), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("1 kept, 0 created"), std::string::npos) << listed.out;

    auto restored = syncml::host::test::RunTool(home_.root(), "restore " + data + " " + id);
    EXPECT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(Files(), before);

    auto unknown = syncml::host::test::RunTool(home_.root(), "restore " + data + " 20000101-000000-contacts");
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("syncml-host restore: error: no backup"), std::string::npos) << unknown.err;
}

TEST_F(HostFolderBackup, UnknownBackupIsRefused) {
    for (const std::string id : {"19700101-000000-contacts", "../x", ""}) {
        RestoreReport report;
        std::string error;
        EXPECT_FALSE(RestoreBefore(Dir(), id, report, error)) << id;
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(HostFolderBackup, SessionThatCannotBackUpChangesNoFile) {
    const FileMap before{{"a.vcf", "A1"}, {"b.vcf", "B1"}};
    InStep(before);
    const std::string index = IndexBytes();
    syncml::test::WriteFile(BackupsFolder(Dir()), "not a folder");
    session_.phone = [](CSyncMLDB_CT& s) {
        PhoneReplaces(s, UidOf(s, "A1"), "A2");
        PhoneDeletes(s, UidOf(s, "B1"));
    };
    Sync(false);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(IndexBytes(), index);
}

TEST_F(HostFolderBackup, BackupsStayWithinCountAndSize) {
    fs::create_directories(Folder());
    for (int i = 0; i < 6; ++i) {
        Put("f.vcf", std::string(1000, static_cast<char>('a' + i)));
        SessionBackup backup(Dir(), Folder(), Contacts(), "test " + std::to_string(i));
        backup.WillChange("f.vcf");
        std::string error;
        ASSERT_TRUE(backup.Seal(error)) << error;
    }
    ASSERT_EQ(ListBackups(Dir()).size(), 6u);
    PruneBackups(Dir(), 4, kMaxBackupBytes);
    auto left = ListBackups(Dir());
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left.front().manifest.note, "test 2");  // the oldest went
    PruneBackups(Dir(), 4, 2500);  // room for two copies of 1000 bytes and their manifests
    left = ListBackups(Dir());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left.back().manifest.note, "test 5");
    PruneBackups(Dir(), 4, 10);  // the newest stays whatever its size
    ASSERT_EQ(ListBackups(Dir()).size(), 1u);
}

// A session whose phone deletes `deletes` of `files` items in step.
struct MassDeleteCase {
    int files, deletes;
    bool allowed;
    bool kept;  // the files stay and go back to the phone
};

class HostMassDelete : public HostFolderBackup, public ::testing::WithParamInterface<MassDeleteCase> {};

TEST_P(HostMassDelete, MostOfTheFilesGoOnlyWithLeave) {
    const auto c = GetParam();
    FileMap files;
    for (int i = 0; i < c.files; ++i) files["c" + std::to_string(i) + ".vcf"] = "C" + std::to_string(i);
    InStep(files);
    AllowMassDelete(c.allowed);
    session_.phone = [&c](CSyncMLDB_CT& s) {
        for (int i = 0; i < c.deletes; ++i) PhoneDeletes(s, UidOf(s, "C" + std::to_string(i)));
    };
    auto report = Sync();
    AllowMassDelete(false);
    EXPECT_EQ(report.finish.keptFromMassDelete.size(), c.kept ? std::size_t(c.deletes) : 0u);
    EXPECT_EQ(report.finish.removed.size(), c.kept ? 0u : std::size_t(c.deletes));
    EXPECT_EQ(Files().size(), std::size_t(c.kept ? c.files : c.files - c.deletes));
    session_ = FakeSession{};
    Sync();
    EXPECT_EQ(session_.sentAdds.size(), c.kept ? std::size_t(c.deletes) : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostMassDelete,
                         ::testing::Values(MassDeleteCase{13, 13, false, true},  // everything
                                           MassDeleteCase{10, 6, false, true},   // more than half and a few
                                           MassDeleteCase{10, 6, true, false},   // with leave
                                           MassDeleteCase{12, 6, false, false},  // half is not more than half
                                           MassDeleteCase{6, 5, false, false},   // a few
                                           MassDeleteCase{40, 10, false, false}));

}  // namespace
}  // namespace syncml::host
