// The phone's header, the reply header's Status and the checking of the
// phone's Statuses for the PC's commands (completions, progress, error log).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "recipient_support.h"
#include "support/temp_home.h"

using namespace syncml::test;

namespace {

// One case holds the size the phone announces in its header, the value passed to the recipient's
// SetMaxMsgSize (0 for none), whether FixMaxMsgSize ran, the expected m_nMaxMsgSize, and whether
// the reply header's Meta repeats the announced size.
struct MaxMsgCase {
    const char* name;
    int announced;
    int fixed;       // the recipient's SetMaxMsgSize
    bool userLimit;  // the base's SetMaxMsgSize
    int expected;
    bool echoed;
};

class HeaderMaxMsgSize : public ::testing::TestWithParam<MaxMsgCase> {};

TEST_P(HeaderMaxMsgSize, FollowsThePhoneUnlessTheHostDecided) {
    const MaxMsgCase& c = GetParam();
    RecipientAgent agent;
    // The base limit is fixed before SetMaxMsgSize, so in the HostLimitIgnoresPhone case both
    // calls have been made.
    if (c.userLimit) agent.FixMaxMsgSize(4096);
    agent.SetMaxMsgSize(c.fixed);
    auto in = ParseSent(PhoneMessage(4, "", false, c.announced));
    ASSERT_TRUE(in);
    CSyncMLEmtSyncML reply;
    ASSERT_EQ(agent.ParseHeader(in->GetSyncHdr(), reply), 1);
    EXPECT_EQ(agent.m_nMaxMsgSize, c.expected);
    CSyncMLEmtMeta* meta = reply.GetSyncHdr()->GetMeta();
    EXPECT_EQ(meta != nullptr && meta->GetMetInf("MaxMsgSize") != nullptr, c.echoed);
    if (c.echoed) {
        EXPECT_EQ(std::string(meta->GetMetInf("MaxMsgSize")), std::to_string(c.announced));
    }
}

// The phone's 8000 is kept when nothing else is set. The recipient's 3000 beats it but 8000 is
// still echoed. A base-fixed 4096 ignores both and nothing is echoed. A negative -5 falls back to
// 16384 yet is echoed as sent. 2000000000 is capped at 16 MiB.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderMaxMsgSize,
                         ::testing::Values(MaxMsgCase{"PhoneValue", 8000, 0, false, 8000, true},
                                           MaxMsgCase{"FixedWins", 8000, 3000, false, 3000, true},
                                           MaxMsgCase{"HostLimitIgnoresPhone", 8000, 3000, true, 4096, false},
                                           MaxMsgCase{"NegativeIsEchoedOnly", -5, 0, false, 16384, true},
                                           MaxMsgCase{"AbsurdIsCapped", 2000000000, 0, false, 16 * 1024 * 1024, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The agent takes message id 6 and both URIs from the phone's header. Its reply header swaps them:
// the target is the phone's IMEI:1 and the source the PC, with the same message id and VerDTD.
TEST(Header, TakesAddressesAndMirrorsThemIntoTheReply) {
    RecipientAgent agent;
    agent.SetServerDevice("", "Orvelle PC");
    auto in = ParseSent(PhoneMessage(6, "", false));
    CSyncMLEmtSyncML reply;
    ASSERT_EQ(agent.ParseHeader(in->GetSyncHdr(), reply), 1);
    EXPECT_EQ(agent.m_nMsgID, 6);
    EXPECT_EQ(agent.m_strLocalURI, "PC");
    EXPECT_EQ(agent.m_strPeerURI, "IMEI:1");
    CSyncMLEmtSyncHdr* out = reply.GetSyncHdr();
    EXPECT_STREQ(out->GetMsgID(), "6");
    EXPECT_STREQ(out->GetVerDTD(), "1.1");
    EXPECT_STREQ(out->GetTarget()->GetLocURI(), "IMEI:1");
    EXPECT_STREQ(out->GetSource()->GetLocURI(), "PC");
    EXPECT_EQ(agent.m_statusWait.GetCount(), 1);  // the reply header awaits its status

    CSyncMLEmtSyncBody body;
    agent.m_nCmdID = 1;
    // The SyncHdr Status refers to CmdRef 0 with TargetRef and SourceRef as the phone named them,
    // and a 200. Without a body to append to, MakeReplyHeader returns 0.
    ASSERT_EQ(agent.MakeReplyHeader(&body, true), 1);
    auto* st = static_cast<CSyncMLEmtStatus*>(body.GetCmd(0));
    EXPECT_EQ(Text(st->m_pCmd.get()), "SyncHdr");
    EXPECT_EQ(Text(st->m_pCmdRef.get()), "0");
    EXPECT_EQ(Text(st->m_pTargetRef.get()), "PC");
    EXPECT_EQ(Text(st->m_pSourceRef.get()), "IMEI:1");
    EXPECT_EQ(st->GetDataInt(), 200);
    EXPECT_EQ(agent.MakeReplyHeader(nullptr, true), 0);
}

// A header holding only VerDTD has no MsgID, so ParseHeader returns 0.
TEST(Header, WithoutMsgIDIsRefused) {
    RecipientAgent agent;
    auto in = ParseSent("<SyncML><SyncHdr><VerDTD>1.1</VerDTD></SyncHdr><SyncBody></SyncBody></SyncML>");
    ASSERT_TRUE(in);
    CSyncMLEmtSyncML reply;
    EXPECT_EQ(agent.ParseHeader(in->GetSyncHdr(), reply), 0);
}

// --- The phone's statuses for the PC's commands -----------------------------------

class PhoneStatuses : public ::testing::Test {
protected:
    // SetUp leaves the store with one pending PC change of each kind: gone deleted, edit modified
    // and a new item added. pending holds AddItem's result.
    TempHome home;
    RecipientAgent agent;
    std::unique_ptr<CSyncMLEmtSyncML> in;
    int pending = -1;

    void SetUp() override {
        agent.m_pCurDB = &agent.m_dbPB;
        Seed(agent.m_dbPB, {{"gone", "x"}, {"edit", "y"}}, "1");
        agent.m_dbPB.DeleteItem(CxString("gone"));
        agent.m_dbPB.ModifyItem(CxString("edit"), "z", 1, false);
        pending = agent.m_dbPB.AddItem(CxString("pc item"));
    }
    // Returns the uid the store gave the first pending add. The data, length and parent that
    // GetPreAddItem also fills are ignored.
    CxString PendingUid() {
        CxString uid, parent;
        const char* data = nullptr;
        int len = 0;
        agent.m_dbPB.GetPreAddItem(0, uid, data, len, parent);
        return uid;
    }
    // A single phone Status is wrapped in message 2 with CmdID 1, and that Status is returned.
    // `in` keeps the parsed message alive.
    CSyncMLEmt* Status(int msgRef, int cmdRef, const char* cmd, const std::string& target, const std::string& source,
                       int code) {
        in = ParseSent(PhoneMessage(2, PhoneStatus(1, msgRef, cmdRef, cmd, target, source, code), false));
        return in->GetSyncBody()->GetCmd(0);
    }
};

// Statuses of 201 for the Add and 200 for the Delete and Replace each complete their change. No
// pending add, delete or change is left, the added item keeps its uid, and m_nLastStatus holds the
// last code, 200.
TEST_F(PhoneStatuses, CompleteThePcsChanges) {
    const CxString temp = PendingUid();
    agent.m_statusWait.Add(4, 10, "Add", 201);
    EXPECT_EQ(agent._ParseStatusEmt(Status(4, 10, "Add", "", temp, 201)), 1);
    EXPECT_EQ(agent.m_dbPB.GetPreAddCount(), 0);
    EXPECT_EQ(Contents(agent.m_dbPB).count(temp), 1u);  // state 1, uid unchanged
    EXPECT_EQ(agent._ParseStatusEmt(Status(4, 11, "Delete", "gone", "", 200)), 1);
    EXPECT_EQ(agent.m_dbPB.GetPreDelCount(), 0);
    EXPECT_EQ(agent._ParseStatusEmt(Status(4, 12, "Replace", "edit", "", 200)), 1);
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);
    EXPECT_EQ(agent.m_nLastStatus, 200);
}

// A 213 for the Add and the Replace completes neither, and m_nCurrent stays at -1. A later 200 for
// the Replace moves it from -1 to 0.
TEST_F(PhoneStatuses, ChunkStatusCompletesNothingAndCountsNoProgress) {
    agent.m_progress.m_nChangeTotal = 1;
    agent.m_progress.m_nDeleteTotal = 1;
    EXPECT_EQ(agent._ParseStatusEmt(Status(4, 10, "Add", "", PendingUid(), 213)), 1);
    EXPECT_EQ(agent._ParseStatusEmt(Status(4, 12, "Replace", "edit", "", 213)), 1);
    EXPECT_EQ(agent.m_dbPB.GetPreAddCount(), 1);
    EXPECT_EQ(agent.m_dbPB.GetPreModifyCount(), 1);
    EXPECT_EQ(agent.m_progress.m_nCurrent, -1);
    EXPECT_EQ(agent._ParseStatusEmt(Status(4, 13, "Replace", "edit", "", 200)), 1);
    EXPECT_EQ(agent.m_progress.m_nCurrent, 0);
}

TEST_F(PhoneStatuses, FailingStatusIsRecordedAndLoggedAndCompletesNothing) {
    // The empty PleaseLogSyncML.txt is what makes failures get written to ErrMgr.log, as the test
    // below shows by leaving it out.
    std::filesystem::create_directories(home.state() / "syncml" / "SyncML");
    WriteFile(home.state() / "syncml" / "PleaseLogSyncML.txt", "");
    agent.m_statusWait.Add(4, 10, "Add", 201);
    // A 500 for the awaited Add is recorded as m_nLastStatus 500 and last error 50. The add stays
    // pending, and the log line names the message, command, command name and code.
    EXPECT_EQ(agent._ParseStatusEmt(Status(4, 10, "Add", "", PendingUid(), 500)), 1);
    EXPECT_EQ(agent.m_nLastStatus, 500);
    EXPECT_EQ(agent.GetLastError(), 50);
    EXPECT_EQ(agent.m_dbPB.GetPreAddCount(), 1);  // still state 2
    const std::string log = ReadFile(home.state() / "syncml" / "SyncML" / "ErrMgr.log");
    EXPECT_NE(log.find("MsgIDRef = [4], CmdIDRef = [10], Cmd = [Add], Return Code = [500]"), std::string::npos);
    // A second failure appends.
    agent.m_statusWait.Add(4, 11, "Delete", 200);
    // A 420 for the Delete sets last error 52. The log still holds the Add's line and gains the
    // Delete's.
    agent._ParseStatusEmt(Status(4, 11, "Delete", "gone", "", 420));
    EXPECT_EQ(agent.GetLastError(), 52);
    const std::string more = ReadFile(home.state() / "syncml" / "SyncML" / "ErrMgr.log");
    EXPECT_NE(more.find("Cmd = [Add]"), std::string::npos);
    EXPECT_NE(more.find("Cmd = [Delete], Return Code = [420]"), std::string::npos);
}

// Without the marker file, the failure is still recorded, but no log file is created.
TEST_F(PhoneStatuses, FailingStatusWithoutDiagnosticsWritesNoLog) {
    std::filesystem::create_directories(home.state() / "syncml" / "SyncML");
    agent.m_statusWait.Add(4, 10, "Add", 201);
    agent._ParseStatusEmt(Status(4, 10, "Add", "", PendingUid(), 500));
    EXPECT_EQ(agent.m_nLastStatus, 500);
    EXPECT_FALSE(std::filesystem::exists(home.state() / "syncml" / "SyncML" / "ErrMgr.log"));
}

}  // namespace
