// Sessions that fail at every message index k (transport gone, phone silent, abort, garbage
// from the phone): Sync() returns 0, the store file is gone and the backup holds what was in
// step, and the next read session recovers so that both sides hold the same items again and
// nothing that was in step before is lost.
#include <filesystem>
#include <functional>
#include <memory>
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

// One host with its store files, one phone, and a history of one good session.
struct World {
    syncml::test::TempHome home;
    SimulatedPhone phone;
    Datastore& contacts;
    std::unique_ptr<Agent> agent = std::make_unique<Agent>();
    std::vector<std::string> uid;  // the history's items
    std::string history;           // the history's anchor

    explicit World(Codec codec) : contacts(phone.AddDatastore("./contacts", "text/x-vcard", "2.1")) {
        phone.Config().codec = codec;
        for (int i = 0; i < 6; ++i) uid.push_back(contacts.Add(Card("Card" + std::to_string(i))));
        EXPECT_EQ(RunSession(*agent, phone, Entry::Read), 1);
        history = contacts.lastAnchor;
        // Changes on both sides for the session that fails: the host deletes, replaces and
        // adds, the phone adds, replaces and deletes; small caps make many messages.
        CSyncMLDB_CT& db = agent->m_dbPB;
        db.DeleteItem(HandleOf(db, uid[0]));
        db.ModifyItem(HandleOf(db, uid[1]), CxString(Card("Card1 from the PC")));
        for (int i = 0; i < 4; ++i) db.AddItem(CxString(Card("PC card " + std::to_string(i))));
        agent->m_nMaxAddItem = 2;
        contacts.Add(Card("Phone card"));
        contacts.Replace(uid[2], Card("Card2 from the phone"));
        contacts.Delete(uid[3]);
    }
};

struct Fault {
    const char* name;
    std::function<int(const syncml::sim::SessionLog&)> count;  // how many indices a clean session has
    std::function<void(PhoneFaults&, int)> set;
};

const Fault kFaults[] = {
    {"connection dropped at transfer k", [](const auto& log) { return log.transfers; },
     [](PhoneFaults& f, int k) { f.dropAtTransfer = k; }},
    {"phone silent from receive k", [](const auto& log) { return log.receives; },
     [](PhoneFaults& f, int k) { f.silentFromReceive = k; }},
    {"abort from poll k", [](const auto& log) { return log.abortPolls; },
     [](PhoneFaults& f, int k) { f.abortFromPoll = k; }},
    {"garbage as phone message k", [](const auto& log) { return log.MessagesFromPhone(); },
     [](PhoneFaults& f, int k) { f.garbageAtMessage = k; }},
};

class FailureAtEveryMessage : public ::testing::TestWithParam<Codec> {};

TEST_P(FailureAtEveryMessage, SessionFailsAndTheNextReadSessionRecovers) {
    // A clean run tells how many transfers, receives, polls and phone messages there are.
    syncml::sim::SessionLog clean;
    {
        World w(GetParam());
        ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Write), 1);
        ASSERT_TRUE(w.phone.SessionComplete());
        clean = w.phone.Log();
    }
    for (const Fault& fault : kFaults) {
        const int n = fault.count(clean);
        ASSERT_GE(n, 3) << fault.name;
        for (int k = 1; k <= n; ++k) {
            SCOPED_TRACE(std::string(fault.name) + ", k = " + std::to_string(k));
            World w(GetParam());
            const std::vector<std::string> before = w.uid;
            fault.set(w.phone.Faults(), k);
            // Every index lies inside the session (the PC's last message is its last transfer).
            ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Write), 0);
            // The failed session: no store file, the backup holds the history's anchor and
            // every item nobody touched; the phone did not move its anchors.
            EXPECT_FALSE(fs::exists(StoreFile(w.home)));
            FileContents backup;
            ASSERT_TRUE(ReadStoreFile(BackupFile(w.home), backup));
            EXPECT_EQ(backup.anchor, w.history);
            for (int i : {4, 5}) EXPECT_EQ(backup.items.count(before[i]), 1u) << before[i];
            EXPECT_FALSE(w.phone.SessionComplete());
            EXPECT_EQ(w.contacts.lastAnchor, w.history);

            // The next read session, by a fresh agent as after a restart of the host.
            w.phone.Faults() = PhoneFaults{};
            w.agent = std::make_unique<Agent>();
            ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Read), 1);
            EXPECT_TRUE(w.phone.SessionComplete());
            EXPECT_TRUE(w.phone.SlowSync());
            EXPECT_TRUE(w.phone.Log().problems.empty()) << ::testing::PrintToString(w.phone.Log().problems);
            const auto items = Items(w.agent->m_dbPB);
            for (const auto& [u, item] : items) EXPECT_EQ(item.state, SYNCML_CT_ITEM_SYNCED) << u;
            EXPECT_EQ(Data(w.agent->m_dbPB), w.contacts.items);
            // Nothing that was in step before is lost: the items neither side deleted are there.
            for (int i : {1, 2, 4, 5}) EXPECT_EQ(items.count(before[i]), 1u) << before[i];
            EXPECT_EQ(items.at(before[2]).data, Card("Card2 from the phone"));
            FileContents file;
            ASSERT_TRUE(ReadStoreFile(StoreFile(w.home), file));
            EXPECT_EQ(file.items, w.contacts.items);
            EXPECT_EQ(file.anchor, w.contacts.lastAnchor);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, FailureAtEveryMessage, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Wbxml ? "Wbxml" : "Xml"; });

// The items a recovery session takes from the phone keep the handles the backup gives them,
// but their data is the phone's, which may be newer than the backup's: whole or in chunks,
// sent as Replace or (as some phones do in a slow sync) as Add.
class Recovery : public ::testing::TestWithParam<Codec> {};

TEST_P(Recovery, ThePhonesNewerDataWinsOverTheBackup) {
    for (const bool asAdds : {false, true}) {
        SCOPED_TRACE(asAdds ? "slow sync as Adds" : "slow sync as Replaces");
        syncml::test::TempHome home;
        SimulatedPhone phone;
        phone.Config().codec = GetParam();
        Datastore& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
        const std::string small = contacts.Add(Card("Small"));
        const std::string big = contacts.Add(Card("Big", 30000));
        const std::string same = contacts.Add(Card("Unchanged"));
        auto agent = std::make_unique<Agent>();
        ASSERT_EQ(RunSession(*agent, phone, Entry::Read), 1);
        const int smallHandle = HandleOf(agent->m_dbPB, small);
        const int bigHandle = HandleOf(agent->m_dbPB, big);

        // The phone changes both; the next session breaks before anything arrives.
        ASSERT_TRUE(contacts.Replace(small, Card("Small, changed on the phone")));
        ASSERT_TRUE(contacts.Replace(big, Card("Big, changed on the phone", 30000)));
        phone.Faults().dropAtTransfer = 1;
        ASSERT_EQ(RunSession(*agent, phone, Entry::Write), 0);

        phone.Faults() = PhoneFaults{};
        phone.Config().chunkSize = 8000;
        phone.Config().slowSyncAsAdds = asAdds;
        agent = std::make_unique<Agent>();
        ASSERT_EQ(RunSession(*agent, phone, Entry::Read), 1);
        EXPECT_TRUE(phone.SessionComplete());
        EXPECT_TRUE(phone.SlowSync());
        const auto items = Items(agent->m_dbPB);
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items.at(small), (StoredItem{Card("Small, changed on the phone"), SYNCML_CT_ITEM_SYNCED}));
        EXPECT_EQ(items.at(big), (StoredItem{Card("Big, changed on the phone", 30000), SYNCML_CT_ITEM_SYNCED}));
        EXPECT_EQ(items.at(same), (StoredItem{Card("Unchanged"), SYNCML_CT_ITEM_SYNCED}));
        EXPECT_EQ(HandleOf(agent->m_dbPB, small), smallHandle);
        EXPECT_EQ(HandleOf(agent->m_dbPB, big), bigHandle);
        FileContents file;
        ASSERT_TRUE(ReadStoreFile(StoreFile(home), file));
        EXPECT_EQ(file.items, contacts.items);
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, Recovery, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Wbxml ? "Wbxml" : "Xml"; });

}  // namespace
