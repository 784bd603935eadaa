// Whole sessions of the recipient agent against the scripted phone, over both codecs: the
// first (slow) session, an incremental two-way session, differing anchors, large items.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario_support.h"
#include "support/fake_host.h"

namespace fs = std::filesystem;
using namespace syncml::scenario;
using syncml::sim::Codec;
using syncml::sim::Datastore;
using syncml::sim::SimulatedPhone;

namespace {

constexpr int kSynced = SYNCML_CT_ITEM_SYNCED;

// How often `tag` occurs in a text.
int Count(const std::string& text, const std::string& tag) {
    int n = 0;
    for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + tag.size())) ++n;
    return n;
}

// The kind of change commands a PC message carries: "Delete", "Replace", "Add", "" (none) or
// "mixed" when it carries more than one kind.
std::string KindOf(const std::string& xml) {
    std::string kind;
    for (const char* k : {"Delete", "Replace", "Add"}) {
        if (Count(xml, std::string("<") + k + ">") == 0) continue;
        kind = kind.empty() ? k : "mixed";
    }
    return kind;
}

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
    // The PC's messages as text, in order.
    std::vector<std::string> PcMessages() const {
        std::vector<std::string> out;
        for (const auto& m : phone.Log().messages)
            if (!m.fromPhone) out.push_back(m.xml);
        return out;
    }
    // The largest message the PC sent, in bytes on the wire.
    std::size_t LargestPcMessage() const {
        std::size_t n = 0;
        for (const auto& m : phone.Log().messages)
            if (!m.fromPhone) n = std::max(n, m.bytes.size());
        return n;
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

// The incremental session: both sides changed items since a good session with matching
// anchors. The PC sends its deletes, then its replaces, then its adds, in messages bounded by
// the caps or by the phone's message size; the phone's Maps give the PC's adds the phone's uids.
class Incremental : public Scenario {
protected:
    std::vector<std::string> uid;      // the six cards of the history
    std::vector<std::string> pcCards;  // the host's new cards
    std::string history;               // the anchor of the history
    std::string phoneNew;

    // History: six cards from the phone; then the host deletes one, replaces two and adds
    // `adds` cards of `size` bytes, and the phone adds one, replaces one and deletes one.
    void Prepare(int adds, std::size_t size) {
        for (int i = 1; i <= 6; ++i) uid.push_back(contacts->Add(Card("Card" + std::to_string(i))));
        ASSERT_EQ(RunSession(agent, phone, Entry::Read), 1);
        ASSERT_TRUE(phone.SessionComplete());
        history = contacts->lastAnchor;

        CSyncMLDB_CT& db = agent.m_dbPB;
        ASSERT_EQ(db.DeleteItem(HandleOf(db, uid[0])), 1);
        ASSERT_EQ(db.ModifyItem(HandleOf(db, uid[1]), CxString(Card("Card2 from the PC", size))), 1);
        ASSERT_EQ(db.ModifyItem(HandleOf(db, uid[2]), CxString(Card("Card3 from the PC", size))), 1);
        for (int i = 0; i < adds; ++i) {
            pcCards.push_back(Card("PC card " + std::to_string(i), size));
            ASSERT_GT(db.AddItem(CxString(pcCards.back())), 0);
        }
        phoneNew = contacts->Add(Card("Phone card"));
        ASSERT_TRUE(contacts->Replace(uid[3], Card("Card4 from the phone")));
        ASSERT_TRUE(contacts->Delete(uid[4]));
    }

    // The kinds of the PC's change messages in order, and the number of commands in each.
    void PcBatches(std::vector<std::string>& kinds, std::vector<int>& counts) const {
        for (const std::string& xml : PcMessages()) {
            const std::string kind = KindOf(xml);
            if (kind.empty()) continue;
            kinds.push_back(kind);
            counts.push_back(kind == "mixed" ? -1 : Count(xml, "<" + kind + ">"));
        }
    }

    // Both sides hold the same items, all synced, under the phone's uids; anchors and files agree.
    void ExpectConverged(std::size_t adds) {
        ExpectPhoneContent();
        EXPECT_FALSE(phone.SlowSync());
        EXPECT_EQ(StatusesFromPc("Alert").front(), 200);
        CSyncMLDB_CT& db = agent.m_dbPB;
        // The phone applied the PC's changes and its own went over.
        EXPECT_EQ(contacts->items.count(uid[0]), 0u);
        EXPECT_EQ(contacts->items.at(uid[1]).substr(0, 40), Card("Card2 from the PC").substr(0, 40));
        EXPECT_EQ(Items(db).at(uid[3]).data, Card("Card4 from the phone"));
        EXPECT_EQ(Items(db).count(uid[4]), 0u);
        EXPECT_EQ(Items(db).at(phoneNew).data, Card("Phone card"));
        // Every PC add was mapped: no temporary uid is left in the store.
        ASSERT_EQ(phone.Log().mapsSent.size(), adds);
        const auto items = Items(db);
        for (const auto& map : phone.Log().mapsSent) {
            EXPECT_EQ(items.count(map.pcUid), 0u) << map.pcUid;
            ASSERT_EQ(items.count(map.phoneUid), 1u) << map.phoneUid;
            EXPECT_NE(std::find(pcCards.begin(), pcCards.end(), items.at(map.phoneUid).data), pcCards.end());
        }
        for (const auto& [u, item] : items) EXPECT_EQ(item.state, kSynced) << u;
        EXPECT_EQ(Data(db), contacts->items);
        EXPECT_EQ(db.GetNumberOfChanged(), 0);
        EXPECT_EQ(contacts->PendingChanges(), 0u);
        // Anchors; the file holds the state after the session, the backup the one before.
        EXPECT_EQ(std::string(db.GetLastAnchor()), contacts->nextAnchor);
        EXPECT_EQ(contacts->lastAnchor, contacts->nextAnchor);
        FileContents file, backup;
        ASSERT_TRUE(ReadStoreFile(StoreFile(home), file));
        EXPECT_EQ(file.items, contacts->items);
        EXPECT_EQ(file.anchor, contacts->nextAnchor);
        ASSERT_TRUE(ReadStoreFile(BackupFile(home), backup));
        EXPECT_EQ(backup.anchor, history);
        EXPECT_EQ(backup.items.size(), 6u);
    }
};

TEST_P(Incremental, BoundedByCaps) {
    Prepare(12, 0);
    agent.m_nMaxReplaceItem = 1;
    agent.m_nMaxAddItem = 5;
    ASSERT_EQ(RunSession(agent, phone, Entry::Write), 1);

    std::vector<std::string> kinds;
    std::vector<int> counts;
    PcBatches(kinds, counts);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Delete", "Replace", "Replace", "Add", "Add", "Add"}));
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 1, 5, 5, 2}));
    EXPECT_LE(LargestPcMessage(), static_cast<std::size_t>(phone.Config().maxMsgSize));
    EXPECT_NE(PcMessages().back().find("<Final"), std::string::npos);
    ExpectConverged(12);
}

TEST_P(Incremental, BoundedByThePhonesMessageSize) {
    // 600-byte cards in messages of at most 2000 bytes; no caps.
    phone.Config().maxMsgSize = 2000;
    Prepare(9, 600);
    agent.m_nMaxReplaceItem = -1;
    agent.m_nMaxAddItem = -1;
    agent.m_nMaxDeleteItem = -1;
    ASSERT_EQ(RunSession(agent, phone, Entry::Write), 1);

    std::vector<std::string> kinds;
    std::vector<int> counts;
    PcBatches(kinds, counts);
    ASSERT_FALSE(kinds.empty());
    // Deletes, then replaces, then adds; one kind per message; every message within the size.
    const std::vector<std::string> order{"Delete", "Replace", "Add"};
    int last = 0, deletes = 0, replaces = 0, adds = 0, addMessages = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto at = std::find(order.begin(), order.end(), kinds[i]);
        ASSERT_NE(at, order.end()) << kinds[i];
        const int phase = static_cast<int>(at - order.begin());
        EXPECT_GE(phase, last);
        last = phase;
        (phase == 0 ? deletes : phase == 1 ? replaces : adds) += counts[i];
        addMessages += phase == 2 ? 1 : 0;
    }
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(replaces, 2);
    EXPECT_EQ(adds, 9);
    EXPECT_GE(addMessages, 3);  // 9 cards of 600 bytes never fit into two messages of 2000
    EXPECT_LE(LargestPcMessage(), 2000u);
    ExpectConverged(9);
}

// Anchors that differ: the phone's Last anchor is not the store's. The PC answers 508 and
// alerts a slow sync, drops what it held (with the host's pending changes) and takes the
// phone's items as they are.
TEST_P(Scenario, DifferingAnchorsResetTheStoreToThePhonesItems) {
    FirstSession();
    CSyncMLDB_CT& db = agent.m_dbPB;
    ASSERT_GT(db.AddItem(CxString(Card("Pending on the PC"))), 0);
    contacts->Add(Card("Three"));
    contacts->lastAnchor = "999";  // e.g. the phone synced with another PC meanwhile
    const std::string storeAnchor = db.GetLastAnchor();
    ASSERT_NE(storeAnchor, "999");

    ASSERT_EQ(RunSession(agent, phone, Entry::Write), 1);
    ExpectPhoneContent();
    EXPECT_EQ(StatusesFromPc("Alert").front(), 508);
    EXPECT_TRUE(phone.SlowSync());
    const std::string reply = PcMessages().front();
    EXPECT_NE(reply.find("<Data>201</Data>"), std::string::npos) << reply;
    for (const std::string& xml : PcMessages()) EXPECT_EQ(KindOf(xml), "") << xml;

    const auto items = Items(db);
    EXPECT_EQ(items.size(), 3u);
    for (const auto& [u, item] : items) EXPECT_EQ(item.state, kSynced) << u;
    EXPECT_EQ(Data(db), contacts->items);
    EXPECT_EQ(std::string(db.GetLastAnchor()), contacts->nextAnchor);
    FileContents file, backup;
    ASSERT_TRUE(ReadStoreFile(StoreFile(home), file));
    EXPECT_EQ(file.items, contacts->items);
    ASSERT_TRUE(ReadStoreFile(BackupFile(home), backup));
    EXPECT_EQ(backup.anchor, storeAnchor);
    EXPECT_EQ(backup.items.size(), 2u);
    EXPECT_EQ(contacts->PendingChanges(), 0u);
}

// A 100 KB item each way: the phone's arrives in its own chunks, the PC's goes out in
// chunks of the object size, one per message, the first announcing the Size.
TEST_P(Scenario, HundredKilobyteItemEachWayInChunks) {
    FirstSession();
    const std::string big = Card("Big from the phone", 100 * 1024);
    const std::string pcBig = Card("Big from the PC", 100 * 1024);
    const std::string phoneBig = contacts->Add(big);
    phone.Config().chunkSize = 7000;
    phone.Config().maxObjSize = 6000;  // the phone takes objects in chunks of 6000
    ASSERT_GT(agent.m_dbPB.AddItem(CxString(pcBig)), 0);

    ASSERT_EQ(RunSession(agent, phone, Entry::Write), 1);
    ExpectPhoneContent();

    // The phone's big item: several chunks, each but the last answered with 213.
    const auto addStatuses = StatusesFromPc("Add");
    ASSERT_GE(addStatuses.size(), 15u);
    EXPECT_EQ(std::count(addStatuses.begin(), addStatuses.end(), 213), static_cast<long>(addStatuses.size()) - 1);
    EXPECT_EQ(addStatuses.back(), 201);
    EXPECT_EQ(Items(agent.m_dbPB).at(phoneBig), (StoredItem{big, kSynced}));

    // The PC's big item: chunks of at most 6000 bytes, one per message, Size on the first.
    int chunks = 0, sized = 0, more = 0;
    for (const std::string& xml : PcMessages()) {
        const int adds = Count(xml, "<Add>");
        EXPECT_LE(adds, 1);
        chunks += adds;
        sized += Count(xml, "<Size");
        more += Count(xml, "<MoreData");
        EXPECT_LE(xml.size(), 6000u + 2000u);
    }
    EXPECT_EQ(chunks, (static_cast<int>(pcBig.size()) + 5999) / 6000);
    EXPECT_EQ(sized, 1);
    EXPECT_EQ(more, chunks - 1);
    ASSERT_EQ(phone.Log().mapsSent.size(), 1u);
    EXPECT_EQ(contacts->items.at(phone.Log().mapsSent[0].phoneUid), pcBig);
    EXPECT_EQ(Data(agent.m_dbPB), contacts->items);
    FileContents file;
    ASSERT_TRUE(ReadStoreFile(StoreFile(home), file));
    EXPECT_EQ(file.items, contacts->items);
}

// Phones of different kinds: each runs a first session and an incremental one with changes on
// both sides, and both sides end with the same items.
struct PhoneKind {
    const char* name;
    void (*configure)(syncml::sim::PhoneConfig&);
};

const PhoneKind kPhoneKinds[] = {
    {"SyncML 1.2", [](syncml::sim::PhoneConfig& c) { c.version = 12; }},
    {"basic credentials", [](syncml::sim::PhoneConfig& c) { c.user = "user", c.password = "secret"; }},
    {"WBXML string table", [](syncml::sim::PhoneConfig& c) { c.wbxmlStringTable = true; }},
    {"no NumberOfChanges", [](syncml::sim::PhoneConfig& c) { c.sendNumberOfChanges = false; }},
    {"slow sync as Adds", [](syncml::sim::PhoneConfig& c) { c.slowSyncAsAdds = true; }},
    // The PC cuts objects into chunks of two thirds of the message size; the rest of a
    // message of 4000 bytes holds the header, the statuses and the command.
    {"small messages", [](syncml::sim::PhoneConfig& c) { c.maxMsgSize = 4000; }},
};

TEST_P(Scenario, PhoneKindsConverge) {
    for (const PhoneKind& kind : kPhoneKinds) {
        SCOPED_TRACE(kind.name);
        syncml::test::TempHome ownHome;
        SimulatedPhone p;
        p.Config().codec = GetParam();
        kind.configure(p.Config());
        Datastore& ds = p.AddDatastore("./contacts", "text/x-vcard", "2.1");
        const std::string one = ds.Add(Card("One"));
        ds.Add(Card("Two", 2000));
        Agent a;
        ASSERT_EQ(RunSession(a, p, Entry::Read), 1);
        EXPECT_TRUE(p.SessionComplete());
        EXPECT_EQ(Data(a.m_dbPB), ds.items);
        if (!p.Config().user.empty()) {
            EXPECT_EQ(p.Log().statusesReceived.front().code, 212);
        }

        ds.Add(Card("Three"));
        ASSERT_GT(a.m_dbPB.AddItem(CxString(Card("From the PC", 2500))), 0);
        ASSERT_EQ(a.m_dbPB.ModifyItem(HandleOf(a.m_dbPB, one), CxString(Card("One from the PC"))), 1);
        ASSERT_EQ(RunSession(a, p, Entry::Write), 1);
        EXPECT_TRUE(p.SessionComplete());
        EXPECT_TRUE(p.Log().problems.empty()) << ::testing::PrintToString(p.Log().problems);
        EXPECT_EQ(Data(a.m_dbPB), ds.items);
        EXPECT_EQ(ds.items.size(), 4u);
        EXPECT_EQ(a.m_dbPB.GetNumberOfChanged(), 0);
        EXPECT_EQ(std::string(a.m_dbPB.GetLastAnchor()), ds.lastAnchor);
    }
}

// The Final of the phone's Sync message gets lost on the way (XML text, so it can be cut
// out): the PC asks for the next message of the phone's package, the phone ends its package
// again, and the session completes instead of both sides waiting for the other for ever.
TEST(LostFinal, ThePhoneEndsItsPackageAgainWhenThePcAsksForMore) {
    syncml::test::TempHome home;
    SimulatedPhone phone;
    phone.Config().codec = Codec::Xml;
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    ds.Add(Card("One"));
    ds.Add(Card("Two"));
    Agent agent;
    syncml::test::FakeHost channel;
    channel.behind = phone.CallBack();
    channel.alter = [](int index, std::string& msg) {
        if (index != 1) return;  // the phone's second message, its Sync
        const std::size_t at = msg.find("<Final/>");
        if (at != std::string::npos) msg.erase(at, 8);
    };
    SSyncMLCallBack cb = channel.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    agent.SetXMLCodec();
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    // Without an answer to the PC's Alert 222 the session would never end: the abort stops it.
    phone.Faults().abortFromPoll = 50;
    ASSERT_EQ(agent.SyncReadPB(), 1);
    EXPECT_LT(phone.Log().abortPolls, 10);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_EQ(Data(agent.m_dbPB), ds.items);
    EXPECT_EQ(std::string(agent.m_dbPB.GetLastAnchor()), ds.lastAnchor);
}

const auto kCodecName = [](const auto& info) { return info.param == Codec::Wbxml ? "Wbxml" : "Xml"; };
INSTANTIATE_TEST_SUITE_P(Codecs, Scenario, ::testing::Values(Codec::Wbxml, Codec::Xml), kCodecName);
INSTANTIATE_TEST_SUITE_P(Codecs, Incremental, ::testing::Values(Codec::Wbxml, Codec::Xml), kCodecName);

}  // namespace
