// `syncml-host serve` against the independent SyncML client SyncEvolution:
// whole sessions of contacts, events and notes with changes on both sides,
// both message encodings, a large object in both directions, 2,000 items from
// each side, and a client killed mid-session. After each session both folders
// must hold the same items (by content), none twice, and the client must
// report success.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <ostream>
#include <string>
#include <thread>

#include "interop/interop_fixture.h"

namespace fs = std::filesystem;
using namespace syncml::interop;

namespace {

// A first slow sync with items on both sides, then incremental sessions with
// additions, changes and deletions on each side, for each kind of item and
// each message encoding.
struct LifeCycleCase {
    const Kind* kind;
    bool wbxml;
};

void PrintTo(const LifeCycleCase& c, std::ostream* os) {
    *os << c.kind->name << (c.wbxml ? " over WBXML" : " over XML");
}

class LifeCycle : public Interop, public ::testing::WithParamInterface<LifeCycleCase> {};

TEST_P(LifeCycle, BothSidesStayInStep) {
    const Kind& k = *GetParam().kind;
    const bool wbxml = GetParam().wbxml;
    fs::create_directories(PcFolder(k));
    for (const char* tag : {"pc1", "pc2", "pc3"}) Write(PcFolder(k) / (std::string(tag) + k.ext), MakeItem(k, tag));
    for (const char* tag : {"ph1", "ph2", "ph3"}) Write(phone_ / tag, MakeItem(k, tag));
    StartServer();

    // The client asks for the slow sync itself (it refuses to start one with
    // items of its own unless told); a second session brings the PC's items over.
    Sync(Run(k, wbxml, "slow"), "first slow sync");
    Sync(Run(k, wbxml), "follow-up of the slow sync");
    ExpectInStep(k, "after the first sync", 6);

    // Changes on both sides: each adds one, changes one of the other side's
    // items and deletes one.
    Write(phone_ / "ph4", MakeItem(k, "ph4"));
    Write(PcFolder(k) / (std::string("pc4") + k.ext), MakeItem(k, "pc4"));
    const fs::path pcOnPhone = FileWith(phone_, "pc1");
    const fs::path phOnPc = FileWith(PcFolder(k), "ph1");
    ASSERT_FALSE(pcOnPhone.empty());
    ASSERT_FALSE(phOnPc.empty());
    Write(pcOnPhone, MakeItem(k, "pc1", 1));
    Write(phOnPc, MakeItem(k, "ph1", 2));
    fs::remove(FileWith(phone_, "pc2"));
    fs::remove(FileWith(PcFolder(k), "ph2"));
    Sync(Run(k, wbxml), "incremental sync");
    ExpectInStep(k, "after changes on both sides", 6);
    EXPECT_FALSE(FileWith(PcFolder(k), "pc1 rev1").empty());
    EXPECT_FALSE(FileWith(phone_, "ph1 rev2").empty());
    EXPECT_TRUE(FileWith(PcFolder(k), "pc2").empty());
    EXPECT_TRUE(FileWith(phone_, "ph2").empty());

    // Nothing changed: nothing moves, nothing is duplicated.
    Sync(Run(k, wbxml), "sync without changes");
    ExpectInStep(k, "after a sync without changes", 6);
}

INSTANTIATE_TEST_SUITE_P(Interop, LifeCycle,
                         ::testing::Values(LifeCycleCase{&kContacts, true}, LifeCycleCase{&kContacts, false},
                                           LifeCycleCase{&kEvents, true}, LifeCycleCase{&kNotes, false}),
                         [](const auto& info) {
                             return std::string(info.param.kind->name) + (info.param.wbxml ? "Wbxml" : "Xml");
                         });

// With credentials required (the password read from a file): a client with a wrong password is
// refused, both sides report the failure and no item moves; the right password syncs (the
// client gives MD5 credentials and answers the challenge by starting over); a wrong password
// after good sessions again changes nothing, and the next good session brings everything.
TEST_F(Interop, WrongPasswordFailsOnBothSidesRightPasswordSyncs) {
    const Kind& k = kContacts;
    fs::create_directories(PcFolder(k));
    Write(PcFolder(k) / (std::string("pc1") + k.ext), MakeItem(k, "pc1"));
    Write(phone_ / "ph1", MakeItem(k, "ph1"));
    const fs::path secret = root_ / "password";
    Write(secret, "s3cret-Pa55\n");
    StartServer(kPatientSeconds, {}, {"--user", "guest", "--password-file", secret.string()});
    ClientRun run = Run(k, true, "slow");
    run.user = "guest";

    auto refused = [&](const char* step, std::size_t pcFiles, std::size_t phoneFiles) {
        run.password = "wrong";
        const ClientResult r = RunClient(run, server_.Url());
        EXPECT_NE(r.exitCode, 0) << step << ":\n" << r.output;
        EXPECT_NE(r.output.find("401"), std::string::npos) << step << ":\n" << r.output;
        EXPECT_EQ(Files(PcFolder(k)).size(), pcFiles) << step;
        EXPECT_EQ(Files(phone_).size(), phoneFiles) << step;
    };
    refused("a wrong password first", 1, 1);
    EXPECT_TRUE(FileWith(PcFolder(k), "ph1").empty());
    EXPECT_TRUE(FileWith(phone_, "pc1").empty());

    run.password = "s3cret-Pa55";
    Sync(run, "first slow sync with the right password");
    run.mode.clear();
    Sync(run, "follow-up of the slow sync");
    ExpectInStep(k, "after the good sessions", 2);

    Write(phone_ / "ph2", MakeItem(k, "ph2"));
    Write(PcFolder(k) / (std::string("pc2") + k.ext), MakeItem(k, "pc2"));
    refused("a wrong password after good sessions", 3, 3);
    EXPECT_TRUE(FileWith(PcFolder(k), "ph2").empty());
    EXPECT_TRUE(FileWith(phone_, "pc2").empty());

    run.password = "s3cret-Pa55";
    Sync(run, "the right password again");
    ExpectInStep(k, "after the last good session", 4);
    const std::string log = server_.Log();
    // A refused client never gets a session: each of its tries is logged as refused.
    EXPECT_NE(log.find("result=refused(wrong credentials)"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

// One folder, one phone: a second client (another configuration, so another
// device id) on the folder of a first is refused and says so; the folder and
// the first client's items are untouched and its next sync is a normal
// two-way one. A second server on the same folder does not start.
TEST_F(Interop, SecondClientOnOneFolderIsRefusedTheFirstGoesOn) {
    const Kind& k = kContacts;
    fs::create_directories(PcFolder(k));
    Write(PcFolder(k) / (std::string("pc1") + k.ext), MakeItem(k, "pc1"));
    Write(phone_ / "ph1", MakeItem(k, "ph1"));
    StartServer();
    Sync(Run(k, true, "slow"), "first slow sync");
    Sync(Run(k, true), "follow-up of the slow sync");
    ExpectInStep(k, "after the first client's sync", 2);

    ClientRun other = Run(k, true, "slow");
    other.home = root_ / "other-client";
    other.dir = root_ / "other-phone";
    fs::create_directories(other.dir);
    Write(other.dir / "x1", MakeItem(k, "x1"));
    const ClientResult r = RunClient(other, server_.Url());
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(server_.Log().find("result=refused(the folder is synced with the phone"), std::string::npos)
        << server_.Log();
    EXPECT_TRUE(FileWith(PcFolder(k), "x1").empty());
    EXPECT_EQ(Files(PcFolder(k)).size(), 2u);

    ServeProcess second;
    EXPECT_FALSE(second.Start(pc_, root_ / "serve2", kPatientSeconds, {}, {}));
    EXPECT_NE(second.Log().find("is in use by syncml-host serve (process"), std::string::npos) << second.Log();

    Write(phone_ / "ph2", MakeItem(k, "ph2"));
    Sync(Run(k, true), "the first client again");
    ExpectInStep(k, "after the first client's next sync", 3);
    EXPECT_NE(server_.Log().rfind("mode=two-way result=ok"), std::string::npos) << server_.Log();
}

// A contact with a 200 KB photo from each side, with messages far smaller
// than the item: it travels in chunks (MoreData, Size) both ways.
TEST_F(Interop, LargeObjectsInBothDirections) {
    const Kind& k = kContacts;
    fs::create_directories(PcFolder(k));
    Write(PcFolder(k) / "big-pc.vcf", MakeItem(k, "bigpc", 0, Base64Noise(200 * 1024, 1)));
    Write(phone_ / "big-phone", MakeItem(k, "bigphone", 0, Base64Noise(200 * 1024, 2)));
    StartServer();
    ClientRun run = Run(k, true, "slow");
    run.maxMsg = 20000;
    Sync(run, "slow sync with large objects");
    run.mode.clear();
    Sync(run, "follow-up with the PC's large object");
    ExpectInStep(k, "after both large objects travelled", 2);
    // The photos arrived whole (the comparison above includes them); the
    // phone's copy of the PC's item is as large as the PC's file, give or take
    // the client's own properties and line folding.
    const fs::path copy = FileWith(phone_, "bigpc");
    ASSERT_FALSE(copy.empty());
    EXPECT_GT(fs::file_size(copy), 270000u);
}

// 2,000 contacts from each side: a slow sync takes the phone's, the next
// session sends the PC's; then both hold all 4,000, none twice.
TEST_F(Interop, TwoThousandItemsFromEachSide) {
#ifdef SYNCML_INTEROP_SANITIZED
    GTEST_SKIP() << "the 2,000-item sessions run in the optimised build (they take minutes with sanitizers)";
#endif
    const Kind& k = kContacts;
    fs::create_directories(PcFolder(k));
    for (int i = 0; i < 2000; ++i) {
        Write(PcFolder(k) / ("pc" + std::to_string(i) + ".vcf"), MakeItem(k, "pc" + std::to_string(i)));
        Write(phone_ / ("ph" + std::to_string(i)), MakeItem(k, "ph" + std::to_string(i)));
    }
    StartServer();
    Sync(Run(k, true, "slow"), "slow sync of 2,000 phone items");
    Sync(Run(k, true), "follow-up with 2,000 PC items");
    ExpectInStep(k, "after 2,000 items from each side", 4000);
}

// The client killed in the middle of a session that carries changes of both
// sides; the next sessions bring both sides in step without duplicates.
TEST_F(Interop, KilledClientRecoversWithoutDuplicates) {
    const Kind& k = kContacts;
    fs::create_directories(PcFolder(k));
    Write(PcFolder(k) / "pc0.vcf", MakeItem(k, "pc0"));
    Write(phone_ / "ph0", MakeItem(k, "ph0"));
    const fs::path state = root_ / "serve-state";
    const fs::path dumps = state / "syncml" / "SyncML";
    fs::create_directories(dumps);
    StartServer(3, state);
    Sync(Run(k, true, "slow"), "first slow sync");
    Sync(Run(k, true), "follow-up");
    ExpectInStep(k, "before the interrupted session", 2);

    for (int i = 1; i <= 150; ++i) {
        Write(PcFolder(k) / ("pc" + std::to_string(i) + ".vcf"), MakeItem(k, "pc" + std::to_string(i)));
        Write(phone_ / ("ph" + std::to_string(i)), MakeItem(k, "ph" + std::to_string(i)));
    }
    // The server's message dumps show how far the session got: the client is
    // killed once its third message (the middle of its changes, which small
    // messages spread over some ten messages) arrived.
    std::ofstream(state / "syncml" / "PleaseLogSyncML.txt") << "on";
    fs::remove_all(dumps);
    fs::create_directories(dumps);
    ClientRun run = Run(k, true);
    run.maxMsg = 4000;
    run.killWhen = [&] { return fs::exists(dumps / "SyncMLReadMsg_3.txt"); };
    const ClientResult killed = RunClient(run, server_.Url());
    ASSERT_TRUE(killed.killed) << "the session ended before it could be interrupted:\n" << killed.output;
    fs::remove(state / "syncml" / "PleaseLogSyncML.txt");

    // The PC ends the interrupted session after its idle time. The killed
    // client has lost its session state and recovers with a slow sync (it asks
    // its user for one): every item it holds comes again, under the
    // identifiers the PC knows. A two-way session then brings the PC's items.
    run.killWhen = nullptr;
    run.maxMsg = 0;
    std::this_thread::sleep_for(std::chrono::seconds(4));
    run.mode = "slow";
    Sync(run, "slow sync after the interruption");
    run.mode.clear();
    Sync(run, "follow-up session");
    ExpectInStep(k, "after recovering from the interruption", 302);
}

}  // namespace

namespace {

// Contacts, calendar and notes in one session: the normal case for a phone.
class SeveralDatastores : public Interop, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr const Kind* kKinds[] = {&kContacts, &kEvents, &kNotes};
    fs::path PhoneFolder(const Kind& k) const { return phone_ / k.folder; }
    ClientRun RunAll(const std::string& mode = {}) const {
        ClientRun run;
        run.home = root_ / "client";
        run.wbxml = GetParam();
        run.mode = mode;
        for (const Kind* k : kKinds) run.sources.push_back(std::string(k->store) + ":" + PhoneFolder(*k).string() + ":" + k->folder);
        return run;
    }
    void ExpectAllInStep(const char* step, const std::map<const Kind*, std::size_t>& expected) {
        for (const Kind* k : kKinds) {
            EXPECT_EQ(CompareFolders(k->kind, PhoneFolder(*k), PcFolder(*k)), "") << step << ": " << k->name;
            EXPECT_EQ(Files(PcFolder(*k)).size(), expected.at(k)) << step << ": " << k->name;
        }
    }
};

TEST_P(SeveralDatastores, ConvergeInOneSessionEach) {
    for (const Kind* k : kKinds) {
        fs::create_directories(PcFolder(*k));
        fs::create_directories(PhoneFolder(*k));
    }
    Write(PcFolder(kContacts) / "pc1.vcf", MakeItem(kContacts, "pc1"));
    Write(PcFolder(kContacts) / "pc2.vcf", MakeItem(kContacts, "pc2"));
    Write(PcFolder(kEvents) / "pc1.ics", MakeItem(kEvents, "pc1"));
    Write(PcFolder(kNotes) / "markup.txt", "Note with ]]> and <b>bold</b> & more\n");
    Write(PhoneFolder(kContacts) / "ph1", MakeItem(kContacts, "ph1"));
    Write(PhoneFolder(kEvents) / "ph1", MakeItem(kEvents, "ph1"));
    Write(PhoneFolder(kEvents) / "ph2", MakeItem(kEvents, "ph2"));
    Write(PhoneFolder(kNotes) / "empty", "");
    Write(PhoneFolder(kNotes) / "ph1", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln ]]> <i>x</i> &amp;\n");
    Write(PhoneFolder(kNotes) / "ph2", MakeItem(kNotes, "ph2"));
    StartServer();

    Sync(RunAll("slow"), "first slow sync of three datastores");
    Sync(RunAll(), "follow-up");
    ExpectAllInStep("after the first syncs", {{&kContacts, 3}, {&kEvents, 3}, {&kNotes, 4}});
    const std::string log = server_.Log();
    for (const Kind* k : kKinds) {
        EXPECT_NE(log.find(std::string("datastore=") + k->folder + " mode=slow result=ok"), std::string::npos) << log;
    }

    // Changes on both sides of two datastores, none in the third.
    Write(PhoneFolder(kContacts) / "ph3", MakeItem(kContacts, "ph3"));
    fs::remove(FileWith(PcFolder(kNotes), "]]>"));
    Write(FileWith(PcFolder(kEvents), "Meeting pc1"), MakeItem(kEvents, "pc1", 1));
    Sync(RunAll(), "changes in two datastores");
    ExpectAllInStep("after the changes", {{&kContacts, 4}, {&kEvents, 3}, {&kNotes, 3}});
}

INSTANTIATE_TEST_SUITE_P(Interop, SeveralDatastores, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WBXML" : "XML"; });

}  // namespace
