// Whole PC-opened sessions against the phone simulator: first and incremental
// sessions both ways, slow and two-way decisions, and the PC's changes in
// bounded messages (one kind per message, caps, chunked items).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "originator_support.h"

namespace fs = std::filesystem;
using namespace syncml::test;
using syncml::sim::Codec;

namespace {

std::string Card(const std::string& name) { return "BEGIN:VCARD\r\nN:" + name + "\r\nEND:VCARD\r\n"; }

// Runs a session; the phone's problems are part of the failure message.
testing::AssertionResult Runs(CSyncMLAgent& agent, syncml::sim::SimulatedPhone& phone, bool write) {
    if (!AttachPhone(agent, phone)) return testing::AssertionFailure() << "callbacks refused";
    const int result = write ? agent.SyncWritePB() : agent.SyncReadPB();
    std::string problems;
    for (const std::string& p : phone.Log().problems) problems += p + "; ";
    if (result != 1) return testing::AssertionFailure() << "Sync gave " << result << "; phone: " << problems;
    if (!problems.empty()) return testing::AssertionFailure() << "phone: " << problems;
    return testing::AssertionSuccess();
}

// The kinds of PC changes per PC message, from the server phase on ("" for none).
std::vector<std::string> KindsPerMessage(const syncml::sim::SimulatedPhone& phone) {
    std::vector<std::string> out;
    for (const std::string& xml : PcMessages(phone)) {
        std::string kinds;
        for (const SentChange& c : ChangesOf(xml)) {
            if (kinds.find(c.tag) == std::string::npos) kinds += (kinds.empty() ? "" : "+") + c.tag;
        }
        out.push_back(kinds);
    }
    return out;
}

std::vector<int> CountsOf(const syncml::sim::SimulatedPhone& phone, const std::string& tag) {
    std::vector<int> out;
    for (const std::string& xml : PcMessages(phone)) {
        int n = 0;
        for (const SentChange& c : ChangesOf(xml)) n += c.tag == tag ? 1 : 0;
        if (n > 0) out.push_back(n);
    }
    return out;
}

// A phone and an agent after a first session that gave the PC `count` phone items.
struct Synced {
    std::unique_ptr<syncml::sim::SimulatedPhone> phone;
    OriginatorAgent agent;
    explicit Synced(int count, Codec codec = Codec::Wbxml, int version = 11) {
        phone = MakePhone(codec, version);
        for (int i = 0; i < count; ++i) {
            std::string name = "P";
            name += std::to_string(i);
            Store().Add(Card(name));
        }
        SetAddresses(agent);
        EXPECT_TRUE(Runs(agent, *phone, false));
    }
    syncml::sim::Datastore& Store() { return *phone->FindDatastore(kPhoneDb); }
    // The PC's uid of the item holding the phone's card `name`.
    std::string PcUid(const std::string& name) {
        for (const auto& [uid, data] : Data(agent.m_dbPB))
            if (data == Card(name)) return uid;
        return {};
    }
};

class BothCodecs : public ::testing::TestWithParam<Codec> {
protected:
    TempHome home;
};

TEST_P(BothCodecs, IncrementalSessionExchangesChangesBothWays) {
    Synced s(3, GetParam());
    ASSERT_EQ(Data(s.agent.m_dbPB).size(), 3u);
    // The phone's user adds one card and changes one; the PC's host changes,
    // deletes and adds.
    const std::string p3 = s.Store().Add(Card("P3"));
    ASSERT_TRUE(s.Store().Replace("2", Card("P1 changed")));
    CSyncMLDB_CT& db = s.agent.m_dbPB;
    ASSERT_NE(db.ModifyItem(CxString(s.PcUid("P0")), Card("P0 from PC"), false), -1);
    ASSERT_NE(db.DeleteItem(CxString(s.PcUid("P2"))), -1);
    db.AddItem(CxString(Card("PC new A")));
    db.AddItem(CxString(Card("PC new B")));

    ASSERT_TRUE(Runs(s.agent, *s.phone, true));
    EXPECT_TRUE(s.phone->SessionComplete());
    EXPECT_FALSE(s.phone->SlowSync());
    const auto pc = PcMessages(*s.phone);
    ASSERT_GE(pc.size(), 2u);
    EXPECT_EQ(StatusFor(pc[1], "Alert"), 200);

    // The phone holds what the PC changed; the PC's store holds the phone's
    // changes, and its adds under the phone's uids.
    std::map<std::string, std::string> phoneItems = s.Store().items;
    EXPECT_EQ(phoneItems.size(), 5u);
    EXPECT_EQ(phoneItems.at("1"), Card("P0 from PC"));
    EXPECT_EQ(phoneItems.count("3"), 0u);
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_EQ(stored.GetLastAnchor(), s.Store().lastAnchor);
    const auto items = Data(stored);
    EXPECT_EQ(items.size(), 5u);
    for (const auto& [uid, data] : items) EXPECT_EQ(phoneItems[uid], data) << uid;
    EXPECT_EQ(items.at(p3), Card("P3"));
    EXPECT_EQ(items.at("2"), Card("P1 changed"));
}

TEST_P(BothCodecs, DifferingAnchorsMakeASlowSyncThatRefillsTheStore) {
    Synced s(2, GetParam());
    s.Store().lastAnchor = "999";  // the phone lost its history
    s.agent.m_dbPB.AddItem(CxString(Card("pending on the PC")));
    ASSERT_TRUE(Runs(s.agent, *s.phone, true));
    const auto pc = PcMessages(*s.phone);
    ASSERT_GE(pc.size(), 2u);
    EXPECT_EQ(StatusFor(pc[1], "Alert"), 508);
    auto reply = ParseSent(pc[1]);
    ASSERT_TRUE(reply);
    EXPECT_EQ(Text(reply->GetSyncBody()->GetFirstAlert()->m_pData.get()), "201");
    // The store was emptied (its pending add as well) and refilled from the phone.
    const auto items = Data(s.agent.m_dbPB);
    EXPECT_EQ(items.size(), 2u);
    for (const auto& [uid, data] : items) EXPECT_NE(data, Card("pending on the PC"));
}

INSTANTIATE_TEST_SUITE_P(Codecs, BothCodecs, ::testing::Values(Codec::Xml, Codec::Wbxml),
                         [](const ::testing::TestParamInfo<Codec>& info) {
                             return std::string(info.param == Codec::Xml ? "Xml" : "Wbxml");
                         });

TEST(OriginatorServerPhase, TwentyFivePendingDeletesGoInTenTenFive) {
    TempHome home;
    Synced s(25);
    for (const auto& [uid, data] : Data(s.agent.m_dbPB)) ASSERT_NE(s.agent.m_dbPB.DeleteItem(CxString(uid)), -1);
    s.agent.m_dbPB.AddItem(CxString(Card("after the deletes")));
    ASSERT_TRUE(Runs(s.agent, *s.phone, true));
    EXPECT_EQ(CountsOf(*s.phone, "Delete"), (std::vector<int>{10, 10, 5}));
    EXPECT_EQ(s.Store().items.size(), 1u);
}

TEST(OriginatorServerPhase, DeletesThenReplacesThenAddsOneKindPerMessage) {
    TempHome home;
    Synced s(4);
    CSyncMLDB_CT& db = s.agent.m_dbPB;
    ASSERT_NE(db.DeleteItem(CxString(s.PcUid("P0"))), -1);
    ASSERT_NE(db.DeleteItem(CxString(s.PcUid("P1"))), -1);
    ASSERT_NE(db.ModifyItem(CxString(s.PcUid("P2")), Card("P2 new"), false), -1);
    ASSERT_NE(db.ModifyItem(CxString(s.PcUid("P3")), Card("P3 new"), false), -1);
    db.AddItem(CxString(Card("A")));
    db.AddItem(CxString(Card("B")));
    s.agent.SetMaxDeleteItem(1);
    ASSERT_TRUE(Runs(s.agent, *s.phone, true));
    std::vector<std::string> kinds;
    for (const std::string& k : KindsPerMessage(*s.phone))
        if (!k.empty()) kinds.push_back(k);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Delete", "Delete", "Replace", "Add"}));
    EXPECT_EQ(s.Store().items.size(), 4u);
    // The last PC message is the closing answer: header status and Final only.
    const auto pc = PcMessages(*s.phone);
    EXPECT_TRUE(IsFinal(pc.back()));
    EXPECT_TRUE(ChangesOf(pc.back()).empty());
}

TEST(OriginatorServerPhase, LargeItemGoesInThreePiecesWithSizeMoreDataAnd213) {
    TempHome home;
    Synced s(0);
    s.agent.SetMaxObjSize(1000);
    std::string big;
    for (int i = 0; big.size() < 2500; ++i) big += static_cast<char>('a' + i % 26);
    s.agent.m_dbPB.AddItem(big.data(), static_cast<int>(big.size()));
    s.agent.m_dbPB.AddItem(CxString(Card("small")));
    ASSERT_TRUE(Runs(s.agent, *s.phone, true));

    std::vector<SentChange> adds;
    std::vector<int> addsPerMessage;
    for (const std::string& xml : PcMessages(*s.phone)) {
        int n = 0;
        for (const SentChange& c : ChangesOf(xml)) {
            if (c.tag == "Add") {
                adds.push_back(c);
                ++n;
            }
        }
        if (n > 0) addsPerMessage.push_back(n);
    }
    // Each piece ends its message; the small item follows in a message of its own.
    ASSERT_EQ(adds.size(), 4u);
    EXPECT_EQ(addsPerMessage, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(adds[0].size, "2500");
    EXPECT_EQ(adds[1].size, "");
    EXPECT_EQ(adds[2].size, "");
    EXPECT_TRUE(adds[0].moreData);
    EXPECT_TRUE(adds[1].moreData);
    EXPECT_FALSE(adds[2].moreData);
    EXPECT_EQ(adds[0].uid, adds[2].uid);
    EXPECT_GT(adds[0].dataLength, adds[2].dataLength);
    std::vector<int> addStatuses;
    for (const auto& st : s.phone->Log().statusesSent)
        if (st.cmd == "Add") addStatuses.push_back(st.code);
    EXPECT_EQ(addStatuses, (std::vector<int>{213, 213, 201, 201}));
    // The phone put the pieces together.
    bool found = false;
    for (const auto& [uid, data] : s.Store().items) found = found || data == big;
    EXPECT_TRUE(found);
}

TEST(OriginatorServerPhase, NothingPendingEndsWithEmptySyncAndFinal) {
    TempHome home;
    Synced s(1);
    ASSERT_TRUE(Runs(s.agent, *s.phone, true));
    const auto pc = PcMessages(*s.phone);
    // Alert 206, the answer, the client-phase answer, the empty Sync with Final, the closing answer.
    ASSERT_EQ(pc.size(), 5u);
    EXPECT_TRUE(IsFinal(pc[3]));
    EXPECT_NE(pc[3].find("<Sync><CmdID>"), std::string::npos);
    EXPECT_EQ(pc[3].find("NumberOfChanges"), std::string::npos);
    EXPECT_TRUE(ChangesOf(pc[3]).empty());
}

TEST(OriginatorServerPhase, AChangeThatNeverFitsEndsTheSessionWith413) {
    TempHome home;
    Synced s(1);
    // An object size below one byte would cut the item into empty pieces for ever.
    s.agent.SetMaxObjSize(0);
    s.agent.m_dbPB.AddItem(CxString(Card("never sent")));
    ASSERT_TRUE(AttachPhone(s.agent, *s.phone));
    EXPECT_EQ(s.agent.SyncWritePB(), 0);
    EXPECT_EQ(s.agent.m_nLastStatus, 413);
    EXPECT_EQ(s.agent.GetLastError(), 50);
    EXPECT_FALSE(fs::exists(StoreFile(home)));
    EXPECT_EQ(BackupContents(home).size(), 1u);
}

}  // namespace
