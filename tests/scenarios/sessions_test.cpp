// Whole sessions of the recipient agent against the scripted phone, over both codecs: the
// first (slow) session, an incremental two-way session, differing anchors, large items.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario_support.h"

namespace fs = std::filesystem;
using namespace syncml::scenario;
using syncml::sim::Codec;
using syncml::sim::Datastore;
using syncml::sim::SimulatedPhone;

namespace {

constexpr int kSynced = SYNCML_CT_ITEM_SYNCED;

class Scenario : public ::testing::TestWithParam<Codec> {
protected:
    syncml::test::TempHome home;
    SimulatedPhone phone;
    Datastore* contacts = nullptr;
    Agent agent;

    void SetUp() override {
        phone.Config().codec = GetParam();
        contacts = &phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    }

    // The phone found nothing wrong and completed the session.
    void ExpectPhoneContent() {
        EXPECT_TRUE(phone.SessionComplete());
        EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
    }
    // Status codes the PC sent for the phone's commands named cmd.
    std::vector<int> StatusesFromPc(const std::string& cmd) const {
        std::vector<int> codes;
        for (const auto& s : phone.Log().statusesReceived)
            if (s.cmd == cmd) codes.push_back(s.code);
        return codes;
    }
    // The first session: the phone holds two cards, the PC no store file.
    void FirstSession() {
        contacts->Add(Card("One"));
        contacts->Add(Card("Two"));
        ASSERT_EQ(RunSession(agent, phone, Entry::Read), 1);
        ASSERT_TRUE(phone.SessionComplete());
    }
};

TEST_P(Scenario, FirstSessionWithoutStoreFileIsSlowAndLandsThePhonesItemsSynced) {
    const std::string one = contacts->Add(Card("One"));
    const std::string two = contacts->Add(Card("Two"));
    const std::string three = contacts->Add(Card("Three"));
    ASSERT_FALSE(fs::exists(StoreFile(home)));

    ASSERT_EQ(RunSession(agent, phone, Entry::Read), 1);
    ExpectPhoneContent();
    EXPECT_EQ(agent.GetLastError(), 0);
    // The phone's sync Alert was answered with 508 and the PC alerted a slow sync.
    EXPECT_EQ(StatusesFromPc("Alert").front(), 508);
    EXPECT_TRUE(phone.SlowSync());
    const std::string firstReply = phone.Log().messages.at(1).xml;
    EXPECT_NE(firstReply.find("<Data>201</Data>"), std::string::npos) << firstReply;

    // The store: the phone's items under the phone's uids, all synced, anchor the phone's Next.
    const auto items = Items(agent.m_dbPB);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.at(one), (StoredItem{Card("One"), kSynced}));
    EXPECT_EQ(items.at(two), (StoredItem{Card("Two"), kSynced}));
    EXPECT_EQ(items.at(three), (StoredItem{Card("Three"), kSynced}));
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);
    EXPECT_EQ(std::string(agent.m_dbPB.GetLastAnchor()), contacts->nextAnchor);

    // On disk: the store file holds the same; the backup was made from no file at all.
    FileContents file;
    ASSERT_TRUE(ReadStoreFile(StoreFile(home), file));
    EXPECT_EQ(file.items, Data(agent.m_dbPB));
    EXPECT_EQ(file.anchor, contacts->nextAnchor);
    EXPECT_FALSE(fs::exists(BackupFile(home)));

    // The phone: anchors moved on, its change log is empty, it holds what it held.
    EXPECT_EQ(contacts->lastAnchor, contacts->nextAnchor);
    EXPECT_EQ(contacts->PendingChanges(), 0u);
    EXPECT_EQ(contacts->items, Data(agent.m_dbPB));
}

INSTANTIATE_TEST_SUITE_P(Codecs, Scenario, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Wbxml ? "Wbxml" : "Xml"; });

}  // namespace
