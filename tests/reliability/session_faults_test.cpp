// Faults at every message index of a session, for sessions the phone opens
// (recipient engine) and sessions the PC opens (originator engine), in both
// codecs: the k-th send fails, the k-th receive fails, the host aborts at its
// k-th poll, the phone stops answering from the k-th receive on, and the disk
// becomes full or the store folder read-only before the session or from the
// k-th transfer on. The session reports failure, the store files on disk
// always load and hold at least the last good session, and the next session
// (the fault gone, a fresh agent as after a restart) brings both sides to the
// same items: nothing that was in step is lost and nothing is doubled.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scenario_support.h"
#include "store/store_access.h"
#include "support/disk_faults.h"
#include "support/fake_host.h"
#include "support/phone_link.h"
#include "syncml/agent_originator.h"

namespace fs = std::filesystem;
using namespace syncml::scenario;
using syncml::sim::Codec;
using syncml::sim::Datastore;
using syncml::sim::SimulatedPhone;
using syncml::test::DiskFault;
using syncml::test::DiskFaults;
using syncml::test::FakeHost;

namespace {

// The originator with its per-message caps opened.
class OriginatorAgent : public CSyncMLAgent_Originator {
public:
    using CSyncMLAgent_Originator::m_nMaxAddItem;
};

enum class Engine { Recipient, Originator };

enum class Kind { SendFails, ReceiveFails, Abort, PhoneSilent, DiskFull, ReadOnlyFolder };

// The phone's callbacks behind a fake host with one fault at index k of its
// kind (0: no fault); the host counts the sends, receives, polls and transfers.
struct FaultingLink {
    SimulatedPhone* phone = nullptr;
    Kind kind = Kind::SendFails;
    fs::path folder;  // the store folder, for disk faults
    std::shared_ptr<DiskFaults> disk = std::make_shared<DiskFaults>();  // the agent's stores' files
    FakeHost host;

    void Reset(Kind k, int at) {
        kind = k;
        host = FakeHost{};
        host.behind = phone->CallBack();
        phone->Faults() = {};
        if (at == 0) return;
        switch (kind) {
            case Kind::SendFails: host.failSendAt = at - 1; break;
            // The phone's message is lost on its way: it was sent, the agent gets nothing.
            case Kind::ReceiveFails: host.loseReceiveAt = at - 1; break;
            case Kind::Abort: host.abortFromPoll = at; break;
            case Kind::PhoneSilent: phone->Faults().silentFromReceive = at; break;
            case Kind::DiskFull:
            case Kind::ReadOnlyFolder: {
                const DiskFault fault = kind == Kind::DiskFull ? DiskFault::Full : DiskFault::ReadOnly;
                host.beforeTransfer = [fault, at, folder = folder.string(), disk = disk](int transfer) {
                    if (transfer == at) disk->Arm(fault, folder);
                };
                break;
            }
        }
    }
    bool Disk() const { return kind == Kind::DiskFull || kind == Kind::ReadOnlyFolder; }
};

// Runs one contacts session of `engine` over `link` (write entry point unless `read`).
int RunContacts(Engine engine, CSyncMLAgent& agent, SimulatedPhone& phone, FaultingLink& link, bool read) {
    SSyncMLCallBack cb = link.host.CallBack();
    if (engine == Engine::Recipient) {
        EXPECT_TRUE(phone.BeginPhoneSession("./contacts"));
    } else {
        agent.SetClientDevice("IMEI:350000000000001", "");
        agent.SetServerDevice("PC Suite", "");
        agent.SetClientDB("./contacts", "");
        agent.SetServerDB("./pcdb", "");
        phone.BeginPcSession();
    }
    EXPECT_TRUE(syncml::test::Attach(agent, cb, phone.Config().codec == Codec::Xml));
    return read ? agent.SyncReadPB() : agent.SyncWritePB();
}

// The agent's contacts store writes through `disk` (the machine's files unless one is given).
std::unique_ptr<CSyncMLAgent> MakeAgent(Engine engine, std::shared_ptr<DiskFaults> disk = nullptr) {
    std::unique_ptr<CSyncMLAgent> agent;
    if (engine == Engine::Recipient) {
        auto a = std::make_unique<Agent>();
        a->m_nMaxAddItem = 2;  // more messages
        agent = std::move(a);
    } else {
        auto a = std::make_unique<OriginatorAgent>();
        a->m_nMaxAddItem = 2;
        agent = std::move(a);
    }
    syncml::store::Access::SetEnvironment(agent->m_dbPB, std::move(disk));
    return agent;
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
        link.phone = &phone;
        link.folder = StoreFile(home).parent_path();
        link.Reset(Kind::SendFails, 0);
        agent = MakeAgent(engine, link.disk);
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
    Kind kind;
    int first;                                       // the first index (0: before the session)
    int FakeHost::*count;  // the last index, as a clean session's host counts it
};

const FaultCase kFaults[] = {
    {"send k fails", Kind::SendFails, 1, &FakeHost::sends},
    {"receive k fails", Kind::ReceiveFails, 1, &FakeHost::receives},
    {"abort at poll k", Kind::Abort, 1, &FakeHost::polls},
    {"phone silent from receive k", Kind::PhoneSilent, 1, &FakeHost::receives},
    {"disk full from transfer k", Kind::DiskFull, 0, &FakeHost::transfers},
    {"read-only folder from transfer k", Kind::ReadOnlyFolder, 0, &FakeHost::transfers},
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

class FaultAtEveryIndex : public ::testing::TestWithParam<Codec> {};

TEST_P(FaultAtEveryIndex, SessionFailsFilesStayIntactAndTheNextSessionRecovers) {
    int sessions = 0, refusedFileCalls = 0;
    for (const Engine engine : {Engine::Recipient, Engine::Originator}) {
        // A clean session tells how many sends, receives, polls and transfers there are.
        FaultingLink clean;
        {
            World w(engine, GetParam());
            w.link.Reset(Kind::SendFails, 0);
            ASSERT_EQ(RunContacts(engine, *w.agent, w.phone, w.link, false), 1);
            clean = w.link;
        }
        for (const FaultCase& c : kFaults) {
            const int last = clean.host.*c.count;
            ASSERT_GE(last, 2) << c.name;
            for (int k = c.first; k <= last; ++k) {
                SCOPED_TRACE(std::string(engine == Engine::Recipient ? "recipient, " : "originator, ") + c.name +
                             ", k = " + std::to_string(k));
                World w(engine, GetParam());
                const std::vector<std::string> before = w.uid;
                DiskFaults& disk = *w.link.disk;
                const int refusedBefore = disk.injected();
                w.link.Reset(c.kind, k);
                if (k == 0) {
                    disk.Arm(c.kind == Kind::DiskFull ? DiskFault::Full : DiskFault::ReadOnly, w.link.folder.string());
                }
                const int result = RunContacts(engine, *w.agent, w.phone, w.link, false);
                disk.Disarm();
                ++sessions;
                refusedFileCalls += disk.injected() - refusedBefore;
                // A session cut short, or whose result could not be written, is no success.
                EXPECT_EQ(result, 0);
                if (w.link.Disk()) {
                    EXPECT_GT(disk.injected(), refusedBefore) << "nothing refused";
                }
                ExpectFilesIntact(w);

                // The fault is gone; a fresh agent as after a restart of the host.
                w.agent = MakeAgent(engine);
                w.link.Reset(c.kind, 0);
                ASSERT_EQ(RunContacts(engine, *w.agent, w.phone, w.link, true), 1);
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
    }
    RecordProperty("faulty_sessions", sessions);
    std::printf("sessions with a fault: %d, file calls refused: %d\n", sessions, refusedFileCalls);
}

INSTANTIATE_TEST_SUITE_P(Codecs, FaultAtEveryIndex, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Wbxml ? "Wbxml" : "Xml"; });

}  // namespace
