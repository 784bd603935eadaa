// The PC folder kept in step with a store across sessions: first sync and
// reconciliation, changes on either side, conflicts, failures, slow syncs.
#include "core/session/session_driver.h"

#include <gtest/gtest.h>

#include "folder_sync_fixture.h"

namespace syncml::host {
namespace {

// A first sync: the folder's files are entered before the session; the
// phone's copy of one of them is taken as that item (as the agent does in a
// slow sync), the others go to the phone in the same session, the phone's own
// item becomes a file; then nothing is left to do.
TEST_F(HostFolderSync, FirstSyncMatchesSendsTheRestThenChangesNothing) {
    Put("alice.vcf", "BEGIN:VCARD\nFN:Alice\nEND:VCARD\n");
    Put("bob.vcf", "BEGIN:VCARD\nFN:Bob\nEND:VCARD\n");
    // The phone already holds Bob (with its zero byte) and Carol.
    session_.phone = [](CSyncMLDB_CT& s) {
        PhoneHolds(s, "101", "BEGIN:VCARD\nFN:Bob\nEND:VCARD\n");
        PhoneHolds(s, "../../102", "BEGIN:VCARD\nFN:Carol\nEND:VCARD\n");
    };
    auto first = Sync();
    EXPECT_TRUE(first.plan.reconcile);
    EXPECT_EQ(first.plan.added, 2);
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"BEGIN:VCARD\nFN:Alice\nEND:VCARD\n"}));
    EXPECT_EQ(first.finish.written, (std::vector<std::string>{"Carol.vcf"}));  // named after the item
    EXPECT_TRUE(first.finish.pending.empty());
    EXPECT_EQ(Files().size(), 3u);
    // In the PC's form, with a UID of its own, and no zero byte in the file.
    const std::string carol = Files()["Carol.vcf"];
    EXPECT_EQ(carol.rfind("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carol\r\nUID:", 0), 0u) << carol;
    EXPECT_EQ(carol.find('\0'), std::string::npos);
    EXPECT_FALSE(fs::exists(home_.root() / "102.vcf"));
    EXPECT_EQ(UidOf(*Store(), "BEGIN:VCARD\nFN:Bob\nEND:VCARD\n"), "101");

    session_.phone = nullptr;
    auto second = Sync();
    EXPECT_FALSE(second.plan.reconcile) << second.plan.reconcileReason;
    EXPECT_EQ(second.plan.added + second.plan.modified + second.plan.deleted, 0);
    EXPECT_TRUE(session_.sentAdds.empty());
    EXPECT_TRUE(second.finish.written.empty());
    EXPECT_TRUE(second.finish.pending.empty());
    EXPECT_EQ(Store()->GetItemCount(), 3);

    const auto files = Files();
    FolderIndex before, after;
    std::string error;
    ASSERT_EQ(LoadIndex(IndexPath(Dir(), Contacts()), before, error), IndexLoad::Loaded);
    auto third = Sync();
    EXPECT_EQ(third.plan.added + third.plan.modified + third.plan.deleted, 0);
    EXPECT_TRUE(session_.sentAdds.empty() && session_.sentReplaces.empty() && session_.sentDeletes.empty());
    EXPECT_TRUE(third.finish.written.empty() && third.finish.removed.empty() && third.finish.conflicts.empty());
    EXPECT_EQ(Files(), files);
    // Only the anchor moves on.
    ASSERT_EQ(LoadIndex(IndexPath(Dir(), Contacts()), after, error), IndexLoad::Loaded);
    EXPECT_NE(after.anchor, before.anchor);
    after.anchor = before.anchor;
    EXPECT_EQ(FormatIndex(after), FormatIndex(before));
}

TEST_F(HostFolderSync, PcChangesAreEnteredAsAddModifyDelete) {
    Put("a.vcf", "A1");
    Put("b.vcf", "B1");
    Sync();  // reconcile: nothing on the phone yet
    Sync();  // both go out as additions
    ASSERT_EQ(Store()->GetItemCount(), 2);

    Put("a.vcf", "A2");
    fs::remove(Folder() / "b.vcf");
    Put("c.vcf", "C1");
    auto report = Sync();
    EXPECT_EQ(report.plan.added, 1);
    EXPECT_EQ(report.plan.modified, 1);
    EXPECT_EQ(report.plan.deleted, 1);
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"C1"}));
    EXPECT_EQ(session_.sentReplaces, (std::vector<std::string>{"A2"}));
    EXPECT_EQ(session_.sentDeletes.size(), 1u);
    auto store = Store();
    EXPECT_EQ(store->GetItemCount(), 2);
    EXPECT_NE(UidOf(*store, "A2"), "");
    EXPECT_EQ(UidOf(*store, "B1"), "");
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"a.vcf", "A2"}, {"c.vcf", "C1"}}));
    EXPECT_TRUE(Sync().plan.items.size() == 2 && session_.sentAdds.empty());
}

TEST_F(HostFolderSync, PhoneChangesAreWrittenBack) {
    Put("a.vcf", "A1");
    Put("b.vcf", "B1");
    Sync();
    Sync();
    auto store = Store();
    const std::string uidA = UidOf(*store, "A1"), uidB = UidOf(*store, "B1");
    session_.phone = [&](CSyncMLDB_CT& s) {
        PhoneReplaces(s, uidA, "A-phone");
        PhoneDeletes(s, uidB);
        PhoneAdds(s, "new/../../../x", "N1");
    };
    auto report = Sync();
    EXPECT_EQ(report.finish.removed, (std::vector<std::string>{"b.vcf"}));
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"a.vcf", "A-phone"}, {"new__________x.vcf", "N1"}}));
    EXPECT_TRUE(report.finish.conflicts.empty());

    session_.phone = nullptr;
    auto again = Sync();
    EXPECT_EQ(again.plan.added + again.plan.modified + again.plan.deleted, 0);
    EXPECT_TRUE(again.finish.written.empty());
}

TEST_F(HostFolderSync, BothChangedKeepsBothVersions) {
    Put("a.vcf", "A1");
    Sync();
    Sync();
    const std::string uid = UidOf(*Store(), "A1");
    Put("a.vcf", "A-pc");
    session_.phone = [&](CSyncMLDB_CT& s) { PhoneReplaces(s, uid, "A-phone"); };
    auto report = Sync();
    EXPECT_EQ(report.finish.conflicts.size(), 1u);
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"a.vcf", "A-pc"}, {"a-phone.vcf", "A-phone"}}));
    EXPECT_EQ(report.finish.pending, (std::vector<std::string>{"a.vcf"}));

    // The next session gives the phone the PC's version as a new item.
    session_.phone = nullptr;
    auto next = Sync();
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"A-pc"}));
    EXPECT_EQ(next.plan.modified + next.plan.deleted, 0);
    auto store = Store();
    EXPECT_NE(UidOf(*store, "A-pc"), "");
    EXPECT_EQ(UidOf(*store, "A-phone"), uid);
    EXPECT_EQ(Files().size(), 2u);
}

TEST_F(HostFolderSync, ChangeBeatsDeletionOnEitherSide) {
    Put("a.vcf", "A1");
    Put("b.vcf", "B1");
    Sync();
    Sync();
    auto store = Store();
    const std::string uidA = UidOf(*store, "A1"), uidB = UidOf(*store, "B1");
    Put("a.vcf", "A-pc");               // changed on the PC, deleted on the phone
    fs::remove(Folder() / "b.vcf");     // deleted on the PC, changed on the phone
    session_.phone = [&](CSyncMLDB_CT& s) {
        PhoneDeletes(s, uidA);
        PhoneReplaces(s, uidB, "B-phone");
    };
    auto report = Sync();
    EXPECT_EQ(report.finish.conflicts.size(), 2u);
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"a.vcf", "A-pc"}, {"b.vcf", "B-phone"}}));
    EXPECT_EQ(report.finish.pending, (std::vector<std::string>{"a.vcf"}));

    session_.phone = nullptr;
    Sync();
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"A-pc"}));
    EXPECT_TRUE(session_.sentDeletes.empty());
    EXPECT_EQ(Store()->GetItemCount(), 2);
}

TEST_F(HostFolderSync, FailedSessionLeavesIndexAndFolderAlone) {
    Put("a.vcf", "A1");
    Sync();
    Sync();
    const std::string index = IndexBytes();
    Put("a.vcf", "A2");
    Put("b.vcf", "B1");
    session_.fail = true;
    auto report = Sync(false);
    EXPECT_FALSE(report.outcome.ok);
    EXPECT_EQ(IndexBytes(), index);
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"a.vcf", "A2"}, {"b.vcf", "B1"}}));

    // The changes go out with the next good session.
    session_.fail = false;
    Sync();
    EXPECT_EQ(session_.sentReplaces, (std::vector<std::string>{"A2"}));
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"B1"}));
}

TEST_F(HostFolderSync, CorruptIndexIsReconciledWithoutDuplicates) {
    Put("a.vcf", "A1");
    Put("b.vcf", "B1");
    Sync();
    Sync();
    syncml::test::WriteFile(IndexPath(Dir(), Contacts()), "garbage");
    Put("c.vcf", "C1");
    auto report = Sync();
    EXPECT_TRUE(report.plan.reconcile);
    EXPECT_NE(report.plan.reconcileReason.find("corrupt"), std::string::npos);
    // The files equal to the store's items are those items; the new one goes out at once.
    EXPECT_EQ(report.plan.added, 1);
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"C1"}));
    EXPECT_TRUE(report.finish.written.empty());
    EXPECT_TRUE(report.finish.pending.empty());
    auto next = Sync();
    EXPECT_FALSE(next.plan.reconcile);
    EXPECT_TRUE(session_.sentAdds.empty());
    EXPECT_EQ(Store()->GetItemCount(), 3);
    EXPECT_EQ(Files().size(), 3u);
}

TEST_F(HostFolderSync, SlowSyncRemovesNothingAndMatchesByContent) {
    Put("a.vcf", "A1");
    Put("b.vcf", "B1");
    Sync();
    Sync();
    // The phone lost its anchors: everything it holds comes again under new
    // identifiers, and B is not among it.
    session_.slowSync = true;
    session_.phone = [](CSyncMLDB_CT& s) {
        test::PhoneStartsOver(s);
        PhoneAdds(s, "s1", "A1");
        PhoneAdds(s, "s2", "Z1");
    };
    auto report = Sync();
    EXPECT_TRUE(report.finish.removed.empty());
    EXPECT_EQ(report.finish.matched, 1);
    EXPECT_EQ(report.finish.written, (std::vector<std::string>{"s2.vcf"}));
    EXPECT_EQ(report.finish.pending, (std::vector<std::string>{"b.vcf"}));
    session_.slowSync = false;
    session_.phone = nullptr;
    Sync();
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"B1"}));
    EXPECT_EQ(Files().size(), 3u);
}

TEST_F(HostFolderSync, UnreadableOrEmptiedFileIsNotTakenAsDeleted) {
    Put("a.vcf", "A1");
    Sync();
    Sync();
    Put("a.vcf", "");
    auto report = Sync();
    EXPECT_EQ(report.plan.deleted, 0);
    EXPECT_TRUE(session_.sentDeletes.empty());
    EXPECT_EQ(Store()->GetItemCount(), 1);
}

}  // namespace
}  // namespace syncml::host

namespace syncml::host {
namespace {

TEST_F(HostFolderSync, SessionKilledMidwayIsRecoveredFromTheBackup) {
    Put("a.vcf", "A1");
    Put("b.vcf", "B1");
    Sync();
    Sync();
    // What a session does first, and all that is left when the process dies then.
    fs::copy_file(StorePath(DatastoreKind::Contacts), StoreBackupPath(DatastoreKind::Contacts),
                  fs::copy_options::overwrite_existing);
    fs::remove(StorePath(DatastoreKind::Contacts));

    Put("a.vcf", "A2");
    auto report = Sync();
    EXPECT_FALSE(report.storeLoaded);
    EXPECT_TRUE(report.storeRecovered);
    EXPECT_FALSE(report.plan.reconcile) << report.plan.reconcileReason;
    EXPECT_EQ(session_.sentReplaces, (std::vector<std::string>{"A2"}));
    EXPECT_TRUE(session_.sentAdds.empty());
    EXPECT_EQ(Store()->GetItemCount(), 2);
}

TEST_F(HostFolderSync, StoresCanLiveInTheDataFolder) {
    std::string error;
    ASSERT_TRUE(UseStoresOf(Dir(), error)) << error;
    const std::string path = StorePath(DatastoreKind::Calendar);
    EXPECT_EQ(path.rfind(fs::absolute(StoresFolder(Dir())).string(), 0), 0u) << path;
    EXPECT_EQ(fs::path(path).filename(), "SyncMLDB_CAL.dbx");
}

}  // namespace
}  // namespace syncml::host

namespace syncml::host {
namespace {

TEST_F(HostFolderSync, FilesEditedDuringTheSessionAreNeverOverwrittenOrRemoved) {
    Put("a.vcf", "A1");
    Put("b.vcf", "B1");
    Sync();
    Sync();
    auto store = Store();
    const std::string uidA = UidOf(*store, "A1"), uidB = UidOf(*store, "B1");
    session_.phone = [&](CSyncMLDB_CT& s) {
        PhoneReplaces(s, uidA, "A-phone");
        PhoneDeletes(s, uidB);
        // The user saves both files while the phone is talking.
        Put("a.vcf", "A-edit");
        Put("b.vcf", "B-edit");
    };
    auto report = Sync();
    EXPECT_EQ(report.finish.conflicts.size(), 2u);
    EXPECT_TRUE(report.finish.removed.empty());
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{
                           {"a.vcf", "A-edit"}, {"a-phone.vcf", "A-phone"}, {"b.vcf", "B-edit"}}));
    session_.phone = nullptr;
    Sync();
    std::sort(session_.sentAdds.begin(), session_.sentAdds.end());
    EXPECT_EQ(session_.sentAdds, (std::vector<std::string>{"A-edit", "B-edit"}));
}

// Text items lose the phone's zero byte in their files; binary items keep every byte.
TEST_F(HostFolderSync, TextAndBinaryDatastores) {
    struct Case {
        const char* datastore;
        const char* uid;
        std::string sent;     // by the phone, before its zero byte
        const char* file;
        std::string content;  // of the file written
    } cases[] = {
        {"notes", "n1", "hello", "n1.txt", "hello"},
        {"mms", "m1", "MMS\x01", "m1.mms", std::string("MMS\x01\0", 5)},
        {"bookmarks", "b1", "BEGIN:VBKM", "b1.vbm", "BEGIN:VBKM"},
    };
    for (const auto& c : cases) {
        const DatastoreInfo& ds = *FindDatastore(c.datastore);
        FakeSession session;
        session.phone = [&](CSyncMLDB_CT& s) { PhoneAdds(s, c.uid, c.sent); };
        DatastoreSyncReport report;
        std::string error;
        ASSERT_TRUE(SyncDatastore(session, Dir(), ds, report, error)) << error;
        EXPECT_EQ(syncml::test::ReadFile(Dir() / c.datastore / c.file), c.content) << c.datastore;
        session.phone = nullptr;
        ASSERT_TRUE(SyncDatastore(session, Dir(), ds, report, error)) << error;
        EXPECT_EQ(report.plan.added + report.plan.modified + report.plan.deleted, 0) << c.datastore;
        EXPECT_TRUE(report.finish.written.empty()) << c.datastore;
    }
}

}  // namespace
}  // namespace syncml::host

namespace syncml::host {
namespace {

// Sets a file's modification time to `secondsAgo` seconds before now.
void Age(const fs::path& path, int secondsAgo) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

// A file that still has the size and time the index saw is not read again; a
// new time (or size) makes it read; a file changed just before a session is
// read again next time whatever its time says.
TEST_F(HostFolderSync, UnchangedFilesAreNotReadAgain) {
    Put("a.vcf", "A1");
    Put("b.vcf", "B1");
    Age(Folder() / "a.vcf", 60);
    Age(Folder() / "b.vcf", 60);
    Sync();
    Sync();
    ASSERT_EQ(Store()->GetItemCount(), 2);
    ASSERT_NE(IndexBytes().find("syncml-host-index 2"), std::string::npos);

    // Same size, same (old) time, other bytes: taken as unchanged, unread.
    const auto when = fs::last_write_time(Folder() / "a.vcf");
    Put("a.vcf", "A2");
    fs::last_write_time(Folder() / "a.vcf", when);
    EXPECT_EQ(Sync().plan.modified, 0);
    EXPECT_TRUE(session_.sentReplaces.empty());

    // A new time: read, and the change goes out.
    Age(Folder() / "a.vcf", 30);
    EXPECT_EQ(Sync().plan.modified, 1);
    EXPECT_EQ(session_.sentReplaces, (std::vector<std::string>{"A2"}));

    // b.vcf is changed and synced within the same second: its time is too
    // recent to vouch for it, so the next session reads it even if a second
    // change kept its size and time.
    Put("b.vcf", "B2");
    EXPECT_EQ(Sync().plan.modified, 1);
    const auto recent = fs::last_write_time(Folder() / "b.vcf");
    Put("b.vcf", "B3");
    fs::last_write_time(Folder() / "b.vcf", recent);
    EXPECT_EQ(Sync().plan.modified, 1);
    EXPECT_EQ(session_.sentReplaces, (std::vector<std::string>{"B3"}));
}

// A file the session writes gets a time before the scan's margin and the
// index keeps it: the next session does not read it, and any later change
// of it, even at once and of the same size, shows in its time.
TEST_F(HostFolderSync, FilesTheSessionWroteAreNotReadAgainYetTheirChangesShow) {
    Put("a.vcf", "A1");
    Age(Folder() / "a.vcf", 60);
    Sync();
    Sync();
    const std::string uid = UidOf(*Store(), "A1");
    session_.phone = [&](CSyncMLDB_CT& s) { PhoneReplaces(s, uid, "A-phone"); };
    ASSERT_EQ(Sync().finish.written, (std::vector<std::string>{"a.vcf"}));
    session_.phone = nullptr;

    // Changed at once, same size: seen.
    Put("a.vcf", "A-pxone");
    EXPECT_EQ(Sync().plan.modified, 1);
    EXPECT_EQ(session_.sentReplaces, (std::vector<std::string>{"A-pxone"}));

    session_.phone = [&](CSyncMLDB_CT& s) { PhoneReplaces(s, uid, "A-phon2"); };
    ASSERT_EQ(Sync().finish.written, (std::vector<std::string>{"a.vcf"}));
    session_.phone = nullptr;
    const auto written = fs::last_write_time(Folder() / "a.vcf");
    EXPECT_LT(written, fs::file_time_type::clock::now() - std::chrono::seconds(2));

    // Other bytes of the same size under the written time: the index vouches
    // for the file, so it is not read.
    Put("a.vcf", "A-phonX");
    fs::last_write_time(Folder() / "a.vcf", written);
    const auto again = Sync();
    EXPECT_EQ(again.plan.added + again.plan.modified + again.plan.deleted, 0);
}

}  // namespace
}  // namespace syncml::host
