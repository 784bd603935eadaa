// The session frame: Sync() with no store, success and failure paths of the
// store file and its backup (a failed copy keeps the store file), abort
// between round trips, and the fourteen content-type entry points.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "recipient_support.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using namespace syncml::test;

namespace {

// Each test gets a temporary home whose store file holds p1 and p2 under anchor "1000". `history`
// keeps that file's bytes so a test can check, byte for byte, that the store file was left alone
// or was copied into the backup.
class Driver : public ::testing::Test {
protected:
    TempHome home;
    std::string history;  // the store file of an earlier good session: p1, p2 under "1000"

    // Save has to succeed before the file is read. Otherwise `history` would not be the state that
    // later tests expect to find unchanged or in the backup.
    void SetUp() override {
        CSyncMLDB_CT store;
        Seed(store, {{"p1", "one"}, {"p2", "two"}}, "1000");
        ASSERT_EQ(store.Save(), 1);
        history = ReadFile(StoreFile(home));
    }
    // The phone's Last anchor "1000" matches the seeded store. "2000" is the Next anchor that a
    // good session must persist. Each inner vector of `client` is the changes of one client
    // message.
    static PhoneScript Script(std::vector<std::vector<PhoneScript::Change>> client = {}) {
        PhoneScript s;
        s.lastAnchor = "1000";
        s.nextAnchor = "2000";
        s.clientMessages = std::move(client);
        return s;
    }
};

// With no content type selected, Sync() returns 0 before any exchange. The phone never receives
// anything, and neither the store file nor an existing backup is written.
TEST_F(Driver, SyncWithoutSelectedStoreTouchesNothing) {
    WriteFile(BackupFile(home), "old backup");
    RecipientAgent agent;
    ScriptedPhone phone(Script());
    Attach(agent, phone);
    EXPECT_EQ(agent.Sync(), 0);
    EXPECT_EQ(phone.receives, 0);
    EXPECT_EQ(ReadFile(StoreFile(home)), history);
    EXPECT_EQ(ReadFile(BackupFile(home)), "old backup");
}

// On success the phone's Next "2000" ends up in both the agent and the saved file. The file then
// holds p1, p2 plus the phone's p3, and the backup holds the bytes from before the session.
TEST_F(Driver, SuccessSavesThePhonesNextAnchorAndBacksUpTheStateBefore) {
    RecipientAgent agent;
    ScriptedPhone phone(Script({{{"Add", "p3", "three"}}}));
    Attach(agent, phone);
    ASSERT_EQ(agent.SyncReadPB(), 1);
    EXPECT_EQ(agent.m_strLastAnchor, "2000");
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_STREQ(stored.GetLastAnchor(), "2000");
    EXPECT_EQ(Contents(stored).size(), 3u);
    EXPECT_EQ(ReadFile(BackupFile(home)), history);
}

// garbageAt = 0 makes the phone's first answer unreadable. The store file is gone afterwards,
// while the backup still has both items and anchor "1000".
TEST_F(Driver, FailedInitialExchangeLeavesOnlyTheBackup) {
    RecipientAgent agent;
    ScriptedPhone phone(Script());
    phone.garbageAt = 0;
    Attach(agent, phone);
    EXPECT_EQ(agent.SyncReadPB(), 0);
    EXPECT_FALSE(fs::exists(StoreFile(home)));
    std::string anchor;
    EXPECT_EQ(BackupContents(home, &anchor).size(), 2u);
    EXPECT_EQ(anchor, "1000");
    // The next session finds no store file: a slow sync that recovers from the backup.
    RecipientAgent next;
    ScriptedPhone again(Script({{{"Add", "p1", "one"}}}));
    Attach(next, again);
    ASSERT_EQ(next.SyncReadPB(), 1);
    EXPECT_TRUE(next.m_bSlowSync);
    EXPECT_EQ(StatusFor(again.sent[0], "Alert"), 508);
}

// The abort asked for during the second send is only acted on once that send is done. The session
// fails after two receives and two sends, and the backup then holds p3 from the first client
// message.
TEST_F(Driver, AbortIsHonouredOnlyAfterTheReplyWentOut) {
    RecipientAgent agent;
    ScriptedPhone phone(Script({{{"Add", "p3", "three"}}, {{"Add", "p4", "four"}}}));
    phone.abortAfterSends = 2;  // asked for while the first client message is answered
    Attach(agent, phone);
    EXPECT_EQ(agent.SyncReadPB(), 0);
    EXPECT_EQ(phone.receives, 2);
    EXPECT_EQ(phone.sends, 2);  // the reply to the client message was still sent
    EXPECT_EQ(BackupContents(home).count("p3"), 1u);
}

// The blocker file keeps the folder non-empty, so the folder cannot be replaced by a copy. With
// garbageAt = 1 the session fails after the initial exchange. The test checks that the store file
// survives with anchor "1000" and its two items.
TEST_F(Driver, FailedCopyToTheBackupKeepsTheStoreFile) {
    // A non-empty folder in the backup's place: the copy cannot be made.
    fs::create_directories(BackupFile(home));
    WriteFile(BackupFile(home) / "blocker", "x");
    RecipientAgent agent;
    ScriptedPhone phone(Script());
    phone.garbageAt = 1;
    Attach(agent, phone);
    EXPECT_EQ(agent.SyncReadPB(), 0);
    ASSERT_TRUE(fs::exists(StoreFile(home)));
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_STREQ(stored.GetLastAnchor(), "1000");
    EXPECT_EQ(Contents(stored).size(), 2u);
}

// --- Entry points ---------------------------------------------------------------

struct EntryPoint {
    const char* name;
    // The entry point under test, called through this member pointer with no arguments.
    int (CSyncMLAgent_Recipient::*call)();
    // True when the entry point is expected to load the store file, replacing what the agent holds
    // in memory.
    bool read;
    const char* type;
    const char* version;
    // Picks which of the agent's stores the entry point must select as m_pCurDB.
    CSyncMLDB_CT CSyncMLAgent::*store;
    // File name under the data folder, checked to exist after the filler saves.
    const char* file;
};

// Turns the member pointer into the CSyncMLDB_CT type of EntryPoint::store. m_dbPB is used without
// it.
#define STORE(member) reinterpret_cast<CSyncMLDB_CT CSyncMLAgent::*>(&CSyncMLAgent::member)

class EntryPoints : public ::testing::TestWithParam<EntryPoint> {
protected:
    TempHome home;
};

// loseReceiveAt = 0 makes the first receive fail, so every entry point returns 0 after choosing
// type, version and store. A read entry point replaces the in-memory host item with f1 and anchor
// "77" from the file. A write entry point keeps the host item and never sets an anchor.
TEST_P(EntryPoints, SelectTypeVersionAndStore) {
    const EntryPoint& e = GetParam();
    // A file for this content type with one item and anchor "77".
    {
        RecipientAgent filler;
        // The filler agent is only a way to save this type's file. It is destroyed before the
        // agent under test is built.
        CSyncMLDB_CT& store = filler.*(e.store);
        Seed(store, {{"f1", "file item"}}, "77");
        ASSERT_EQ(store.Save(), 1);
        ASSERT_TRUE(fs::exists(home.data() / "Orvelle/Kestrune/SyncML" / e.file));
    }
    RecipientAgent agent;
    (agent.*(e.store)).AddItem(CxString("host item"));
    ScriptedPhone phone(PhoneScript{});
    phone.loseReceiveAt = 0;
    Attach(agent, phone);
    EXPECT_EQ((agent.*(e.call))(), 0);
    EXPECT_EQ(agent.m_strCTType, e.type);
    EXPECT_EQ(agent.m_strVerCT, e.version);
    EXPECT_EQ(agent.m_pCurDB, &(agent.*(e.store)));
    EXPECT_FALSE(agent.m_bSlowSync);
    const auto items = Contents(agent.*(e.store));
    if (e.read) {
        EXPECT_EQ(agent.m_strLastAnchor, "77");
        EXPECT_EQ(items.count("f1"), 1u);  // loaded from the file
        EXPECT_EQ(items.size(), 1u);       // the host's item was discarded
    } else {
        EXPECT_EQ(agent.m_strLastAnchor, "");  // never loaded
        EXPECT_EQ(items.count("f1"), 0u);
        EXPECT_EQ(items.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, EntryPoints,
    ::testing::Values(
        EntryPoint{"ReadPB", &CSyncMLAgent_Recipient::SyncReadPB, true, "text/x-vcard", "2.1", &CSyncMLAgent::m_dbPB,
                   "SyncMLDB_CT.dbx"},
        EntryPoint{"WritePB", &CSyncMLAgent_Recipient::SyncWritePB, false, "text/x-vcard", "2.1",
                   &CSyncMLAgent::m_dbPB, "SyncMLDB_CT.dbx"},
        EntryPoint{"ReadCal", &CSyncMLAgent_Recipient::SyncReadCal, true, "text/x-vcalendar", "1.0",
                   STORE(m_dbCal), "SyncMLDB_CAL.dbx"},
        EntryPoint{"WriteCal", &CSyncMLAgent_Recipient::SyncWriteCal, false, "text/x-vcalendar", "1.0",
                   STORE(m_dbCal), "SyncMLDB_CAL.dbx"},
        EntryPoint{"ReadTask", &CSyncMLAgent_Recipient::SyncReadTask, true, "text/x-vcalendar", "1.0",
                   STORE(m_dbTask), "SyncMLDB_TASK.dbx"},
        EntryPoint{"WriteTask", &CSyncMLAgent_Recipient::SyncWriteTask, false, "text/x-vcalendar", "1.0",
                   STORE(m_dbTask), "SyncMLDB_TASK.dbx"},
        EntryPoint{"ReadNote", &CSyncMLAgent_Recipient::SyncReadNote, true, "text/plain", "1.0", STORE(m_dbNote),
                   "SyncMLDB_NOTE.dbx"},
        EntryPoint{"WriteNote", &CSyncMLAgent_Recipient::SyncWriteNote, false, "text/plain", "1.0", STORE(m_dbNote),
                   "SyncMLDB_NOTE.dbx"},
        EntryPoint{"ReadBookMark", &CSyncMLAgent_Recipient::SyncReadBookMark, true, "text/x-vbookmark", "1.0",
                   STORE(m_dbBookMark), "SyncMLDB_BookMark.dbx"},
        EntryPoint{"WriteBookMark", &CSyncMLAgent_Recipient::SyncWriteBookMark, false, "text/x-vbookmark", "1.0",
                   STORE(m_dbBookMark), "SyncMLDB_BookMark.dbx"},
        EntryPoint{"ReadMessage", &CSyncMLAgent_Recipient::SyncReadMessage, true, "text/x-vMessage", "1.0",
                   STORE(m_dbMessage), "SyncMLDB_Message.dbx"},
        EntryPoint{"WriteMessage", &CSyncMLAgent_Recipient::SyncWriteMessage, false, "text/x-vMessage", "1.0",
                   STORE(m_dbMessage), "SyncMLDB_Message.dbx"},
        EntryPoint{"ReadMms", &CSyncMLAgent_Recipient::SyncReadMms, true, "application/vnd.wap.mms-message", "1.0",
                   STORE(m_dbMms), "SyncMLDB_Mms.dbx"},
        EntryPoint{"WriteMms", &CSyncMLAgent_Recipient::SyncWriteMms, false, "application/vnd.wap.mms-message", "1.0",
                   STORE(m_dbMms), "SyncMLDB_Mms.dbx"}),
    [](const auto& info) { return std::string(info.param.name); });

// Calendar and tasks have the same type but separate files. With only the calendar file written,
// SyncReadTask finds no file and falls back to a slow sync. SyncReadCal on the same agent then
// clears that flag and loads anchor "5". Both calls return 0 because nothing answers.
TEST(EntryPointFiles, CalendarAndTasksShareTheTypeButNotTheFile) {
    TempHome home;
    {
        RecipientAgent filler;
        Seed(filler.m_dbCal, {{"c", "event"}}, "5");
        ASSERT_EQ(filler.m_dbCal.Save(), 1);
    }
    RecipientAgent agent;
    FakeHost silent;  // the phone never answers
    SSyncMLCallBack cb = silent.CallBack();
    agent.SetCallBack(&cb);
    EXPECT_EQ(agent.SyncReadTask(), 0);
    EXPECT_TRUE(agent.m_bSlowSync);  // no task file
    EXPECT_EQ(agent.SyncReadCal(), 0);
    EXPECT_FALSE(agent.m_bSlowSync);
    EXPECT_EQ(agent.m_strLastAnchor, "5");
}

// The recipient's SetMaxMsgSize stores only the fixed size, leaving m_nMaxMsgSize at 16384 and the
// user flag unset. Copy construction and assignment both carry the auth status and fixed size. The
// call through the base pointer sets the vCard type, which shows the recipient's override ran; it
// returns 0 with no callbacks set.
TEST(RecipientAgentObject, DefaultsCopiesAndTheHiddenSizeSetter) {
    RecipientAgent agent;
    EXPECT_EQ(agent.m_nAuthStatus, 200);
    EXPECT_EQ(agent.m_nFixedMaxMsgSize, 0);
    agent.SetMaxMsgSize(1234);  // the recipient's own: stores the fixed size only
    EXPECT_EQ(agent.m_nFixedMaxMsgSize, 1234);
    EXPECT_EQ(agent.m_nMaxMsgSize, 16384);
    EXPECT_FALSE(agent.m_bUserMaxMsgSize);
    agent.m_nAuthStatus = 212;
    RecipientAgent copy(agent);
    EXPECT_EQ(copy.m_nAuthStatus, 212);
    EXPECT_EQ(copy.m_nFixedMaxMsgSize, 1234);
    RecipientAgent assigned;
    assigned = agent;
    EXPECT_EQ(assigned.m_nFixedMaxMsgSize, 1234);
    CSyncMLAgent* base = &agent;
    EXPECT_EQ(base->SyncWritePB(), 0);  // the virtual slot reaches the recipient (no callbacks: fails)
    EXPECT_EQ(agent.m_strCTType, "text/x-vcard");
}

}  // namespace
