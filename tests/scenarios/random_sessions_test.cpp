// Consecutive sessions with random changes on both sides, random limits and now and then a
// broken connection (fixed seed): after every completed session both sides hold the same items
// under the same uids, the store's items are all in step and its file and anchor agree with
// the phone; after a broken one the next read session brings both sides together again.
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario_support.h"

namespace fs = std::filesystem;
using namespace syncml::scenario;
using syncml::sim::Codec;
using syncml::sim::Datastore;
using syncml::sim::PhoneFaults;
using syncml::sim::SimulatedPhone;

namespace {

class RandomSessions : public ::testing::TestWithParam<Codec> {
protected:
    std::mt19937 rng{20261212u};

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    // A card of random size, now and then a large one that travels in chunks.
    std::string RandomCard(const std::string& name) {
        const std::size_t size = Chance(10) ? static_cast<std::size_t>(Pick(9000, 30000))
                                            : static_cast<std::size_t>(Pick(0, 600));
        return Card(name, size);
    }
    template <class Map>
    std::string AnyKey(const Map& map) {
        auto it = map.begin();
        std::advance(it, Pick(0, static_cast<int>(map.size()) - 1));
        return it->first;
    }

    // The host's random changes: adds, replaces and deletes of items in step.
    void HostChanges(CSyncMLDB_CT& db, int session) {
        const int changes = Pick(0, 6);
        for (int i = 0; i < changes; ++i) {
            const auto items = Items(db);
            std::vector<std::string> synced;
            for (const auto& [uid, item] : items)
                if (item.state == SYNCML_CT_ITEM_SYNCED) synced.push_back(uid);
            const int what = synced.empty() ? 0 : Pick(0, 2);
            const std::string name = "PC " + std::to_string(session) + "." + std::to_string(i);
            if (what == 0) {
                ASSERT_GT(db.AddItem(CxString(RandomCard(name))), 0);
            } else {
                const std::string uid = synced[static_cast<std::size_t>(Pick(0, static_cast<int>(synced.size()) - 1))];
                if (what == 1) ASSERT_EQ(db.ModifyItem(HandleOf(db, uid), CxString(RandomCard(name))), 1);
                else ASSERT_EQ(db.DeleteItem(HandleOf(db, uid)), 1);
            }
        }
    }
    // The phone user's random changes.
    void PhoneChanges(Datastore& ds, int session) {
        const int changes = Pick(0, 6);
        for (int i = 0; i < changes; ++i) {
            const std::string name = "Phone " + std::to_string(session) + "." + std::to_string(i);
            const int what = ds.items.empty() ? 0 : Pick(0, 2);
            if (what == 0) ds.Add(RandomCard(name));
            else if (what == 1) ds.Replace(AnyKey(ds.items), RandomCard(name));
            else ds.Delete(AnyKey(ds.items));
        }
    }
};

TEST_P(RandomSessions, BothSidesHoldTheSameItemsAfterEverySession) {
    syncml::test::TempHome home;
    SimulatedPhone phone;
    phone.Config().codec = GetParam();
    Datastore& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    for (int i = 0; i < 5; ++i) contacts.Add(RandomCard("First " + std::to_string(i)));
    Agent agent;

    bool recover = true;  // the next session is a read session: the first one, or after a failure
    int completed = 0, failed = 0;
    for (int session = 1; session <= 30; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        phone.Config().maxMsgSize = Pick(4000, 20000);
        phone.Config().chunkSize = Chance(50) ? Pick(1000, 5000) : 0;
        phone.Config().maxObjSize = Chance(30) ? Pick(1500, 3000) : 0;
        agent.m_nMaxDeleteItem = Chance(50) ? Pick(1, 4) : -1;
        agent.m_nMaxReplaceItem = Chance(50) ? Pick(1, 4) : -1;
        agent.m_nMaxAddItem = Chance(50) ? Pick(1, 4) : -1;
        PhoneChanges(contacts, session);
        if (!recover) HostChanges(agent.m_dbPB, session);
        const bool breaks = !recover && Chance(25);
        phone.Faults() = PhoneFaults{};
        if (breaks) phone.Faults().dropAtTransfer = Pick(1, 6);  // a session has at least six transfers
        const std::string before = contacts.lastAnchor;

        const int result = RunSession(agent, phone, recover ? Entry::Read : Entry::Write);
        if (result == 0) {
            ASSERT_TRUE(breaks) << ::testing::PrintToString(phone.Log().problems);
            ++failed;
            EXPECT_FALSE(fs::exists(StoreFile(home)));
            FileContents backup;
            ASSERT_TRUE(ReadStoreFile(BackupFile(home), backup));
            EXPECT_EQ(backup.anchor, before);
            EXPECT_EQ(contacts.lastAnchor, before);
            recover = true;
            continue;
        }
        ++completed;
        recover = false;
        EXPECT_TRUE(phone.SessionComplete());
        EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
        const auto items = Items(agent.m_dbPB);
        for (const auto& [uid, item] : items) EXPECT_EQ(item.state, SYNCML_CT_ITEM_SYNCED) << uid;
        ASSERT_EQ(Data(agent.m_dbPB), contacts.items);
        EXPECT_EQ(contacts.PendingChanges(), 0u);
        EXPECT_EQ(std::string(agent.m_dbPB.GetLastAnchor()), contacts.lastAnchor);
        FileContents file;
        ASSERT_TRUE(ReadStoreFile(StoreFile(home), file));
        EXPECT_EQ(file.items, contacts.items);
        EXPECT_EQ(file.anchor, contacts.lastAnchor);
    }
    // The seed gives both kinds of session.
    EXPECT_GE(completed, 20);
    EXPECT_GE(failed, 2);
}

INSTANTIATE_TEST_SUITE_P(Codecs, RandomSessions, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Wbxml ? "Wbxml" : "Xml"; });

}  // namespace
