// Store writes that fail in the middle of a session: the disk becomes full, or
// the store folder read-only, before the session or at any transfer k of it,
// for sessions the phone opens (recipient engine) and sessions the PC opens
// (originator engine), in both codecs. The session reports failure, the store
// files on disk always load and hold at least the last good session, and once
// the disk is writable again the next session brings both sides to the same
// items: nothing that was in step is lost and nothing is doubled.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_faults.h"
#include "scenario_support.h"
#include "syncml/agent_originator.h"

namespace fs = std::filesystem;
using namespace syncml::scenario;
using syncml::sim::Codec;
using syncml::sim::Datastore;
using syncml::sim::SimulatedPhone;
using syncml::test::DiskFault;

namespace {

// The originator with its per-message caps opened.
class OriginatorAgent : public CSyncMLAgent_Originator {
public:
    using CSyncMLAgent_Originator::m_nMaxAddItem;
};

enum class Engine { Recipient, Originator };

// The phone's callbacks, with a disk fault armed when the agent makes transfer k.
struct FaultingLink {
    SimulatedPhone* phone = nullptr;
    int armAt = 0;  // 0: never (the caller arms before the session); k: at the k-th transfer
    DiskFault fault = DiskFault::None;
    fs::path folder;
    int transfers = 0;

    void Count() {
        if (++transfers == armAt) syncml::test::ArmDiskFault(fault, folder);
    }
    static int Send(void* p, unsigned char* data, int len, const char* type) {
        auto* link = static_cast<FaultingLink*>(p);
        link->Count();
        return SimulatedPhone::Send(link->phone, data, len, type);
    }
    static int Receive(void* p, unsigned char* buf, int* len, const char* type) {
        auto* link = static_cast<FaultingLink*>(p);
        link->Count();
        return SimulatedPhone::Receive(link->phone, buf, len, type);
    }
    static int Abort(void* p) { return SimulatedPhone::Abort(static_cast<FaultingLink*>(p)->phone); }
};

// Runs one contacts session of `engine` over `link` (write entry point unless `read`).
int RunContacts(Engine engine, CSyncMLAgent& agent, SimulatedPhone& phone, FaultingLink& link, bool read) {
    link.phone = &phone;
    link.transfers = 0;
    SSyncMLCallBack cb{&link, &FaultingLink::Send, &FaultingLink::Receive, nullptr, &FaultingLink::Abort};
    if (engine == Engine::Recipient) {
        EXPECT_TRUE(phone.BeginPhoneSession("./contacts"));
    } else {
        agent.SetClientDevice("IMEI:350000000000001", "");
        agent.SetServerDevice("PC Suite", "");
        agent.SetClientDB("./contacts", "");
        agent.SetServerDB("./pcdb", "");
        phone.BeginPcSession();
    }
    EXPECT_EQ(agent.SetCallBack(&cb), 1);
    if (phone.Config().codec == Codec::Xml) agent.SetXMLCodec();
    return read ? agent.SyncReadPB() : agent.SyncWritePB();
}

std::unique_ptr<CSyncMLAgent> MakeAgent(Engine engine) {
    if (engine == Engine::Recipient) {
        auto a = std::make_unique<Agent>();
        a->m_nMaxAddItem = 2;  // more messages
        return a;
    }
    auto a = std::make_unique<OriginatorAgent>();
    a->m_nMaxAddItem = 2;
    return a;
}

// One host with a history of one good session and changes on both sides.
struct World {
    syncml::test::TempHome home;
    SimulatedPhone phone;
    Datastore& contacts;
    Engine engine;
    std::unique_ptr<CSyncMLAgent> agent;
    std::vector<std::string> uid;  // the history's items
    std::string history;           // the history's anchor
    FaultingLink link;

    World(Engine e, Codec codec) : contacts(phone.AddDatastore("./contacts", "text/x-vcard", "2.1")), engine(e) {
        phone.Config().codec = codec;
        agent = MakeAgent(engine);
        for (int i = 0; i < 6; ++i) uid.push_back(contacts.Add(Card("Card" + std::to_string(i))));
        EXPECT_EQ(RunContacts(engine, *agent, phone, link, true), 1);
        history = contacts.lastAnchor;
        CSyncMLDB_CT& db = agent->m_dbPB;
        db.DeleteItem(HandleOf(db, uid[0]));
        db.ModifyItem(HandleOf(db, uid[1]), CxString(Card("Card1 from the PC")));
        for (int i = 0; i < 4; ++i) db.AddItem(CxString(Card("PC card " + std::to_string(i))));
        contacts.Add(Card("Phone card"));
        contacts.Replace(uid[2], Card("Card2 from the phone"));
        contacts.Delete(uid[3]);
    }
    fs::path StoreFolder() const { return StoreFile(home).parent_path(); }
};

struct FaultCase {
    const char* name;
    Engine engine;
    DiskFault fault;
};

const FaultCase kCases[] = {
    {"recipient, disk full", Engine::Recipient, DiskFault::Full},
    {"recipient, read-only folder", Engine::Recipient, DiskFault::ReadOnly},
    {"originator, disk full", Engine::Originator, DiskFault::Full},
    {"originator, read-only folder", Engine::Originator, DiskFault::ReadOnly},
};

// The files on disk after the failed session: every file there loads, and the
// store file (or, without it, the backup) holds the last good session or a later one.
void ExpectFilesIntact(const World& w) {
    const bool store = fs::exists(StoreFile(w.home));
    const bool backup = fs::exists(BackupFile(w.home));
    ASSERT_TRUE(store || backup) << "no store file and no backup";
    for (const fs::path& file : {StoreFile(w.home), BackupFile(w.home)}) {
        if (!fs::exists(file)) continue;
        FileContents contents;
        EXPECT_TRUE(ReadStoreFile(file, contents)) << file << " does not load";
        EXPECT_FALSE(contents.anchor.empty()) << file;
    }
    FileContents kept;
    ASSERT_TRUE(ReadStoreFile(store ? StoreFile(w.home) : BackupFile(w.home), kept));
    // The items neither side touched are in it whatever it is.
    for (int i : {4, 5}) EXPECT_EQ(kept.items.count(w.uid[i]), 1u) << w.uid[i];
    for (const fs::path& file : {StoreFile(w.home), BackupFile(w.home)})
        EXPECT_FALSE(fs::exists(file.string() + ".tmp")) << "a temporary file was left behind: " << file;
}

class DiskFaultAtEveryTransfer : public ::testing::TestWithParam<Codec> {};

TEST_P(DiskFaultAtEveryTransfer, SessionFailsFilesStayIntactAndTheNextSessionRecovers) {
    int injected = 0, sessions = 0;
    for (const FaultCase& c : kCases) {
        // A clean session tells how many transfers there are.
        int transfers = 0;
        {
            World w(c.engine, GetParam());
            ASSERT_EQ(RunContacts(c.engine, *w.agent, w.phone, w.link, false), 1) << c.name;
            transfers = w.link.transfers;
            ASSERT_GE(transfers, 4) << c.name;
        }
        for (int k = 0; k <= transfers; ++k) {
            SCOPED_TRACE(std::string(c.name) + ", from transfer " + std::to_string(k));
            World w(c.engine, GetParam());
            const std::vector<std::string> before = w.uid;
            const int faultsBefore = syncml::test::DiskFaultsInjected();
            w.link.armAt = k;
            w.link.fault = c.fault;
            w.link.folder = w.StoreFolder();
            if (k == 0) syncml::test::ArmDiskFault(c.fault, w.StoreFolder());
            const int result = RunContacts(c.engine, *w.agent, w.phone, w.link, false);
            syncml::test::DisarmDiskFault();
            injected += syncml::test::DiskFaultsInjected() - faultsBefore;
            ++sessions;
            // The session's result could not be written: it is no success.
            EXPECT_EQ(result, 0);
            EXPECT_GT(syncml::test::DiskFaultsInjected(), faultsBefore) << "no write was refused";
            ExpectFilesIntact(w);

            // The disk is writable again; a fresh agent as after a restart of the host.
            w.agent = MakeAgent(c.engine);
            w.link.armAt = 0;
            ASSERT_EQ(RunContacts(c.engine, *w.agent, w.phone, w.link, true), 1);
            EXPECT_TRUE(w.phone.SessionComplete());
            EXPECT_TRUE(w.phone.Log().problems.empty()) << ::testing::PrintToString(w.phone.Log().problems);
            const auto items = Items(w.agent->m_dbPB);
            for (const auto& [u, item] : items) EXPECT_EQ(item.state, SYNCML_CT_ITEM_SYNCED) << u;
            EXPECT_EQ(Data(w.agent->m_dbPB), w.contacts.items);
            // Nothing doubled: every card's text is there once on the phone.
            std::set<std::string> texts;
            for (const auto& [u, data] : w.contacts.items) EXPECT_TRUE(texts.insert(data).second) << "twice: " << data;
            // Nothing that was in step is lost.
            for (int i : {1, 2, 4, 5}) EXPECT_EQ(items.count(before[i]), 1u) << before[i];
            FileContents file;
            ASSERT_TRUE(ReadStoreFile(StoreFile(w.home), file));
            EXPECT_EQ(file.items, w.contacts.items);
            EXPECT_EQ(file.anchor, w.contacts.lastAnchor);
        }
    }
    RecordProperty("faults_injected", injected);
    std::printf("sessions with a disk fault: %d, file calls refused: %d\n", sessions, injected);
}

INSTANTIATE_TEST_SUITE_P(Codecs, DiskFaultAtEveryTransfer, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Wbxml ? "Wbxml" : "Xml"; });

}  // namespace
