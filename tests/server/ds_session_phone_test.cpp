// Sessions of CDS_Session_Server with three datastore agents against the
// simulated phone syncing contacts, calendar and notes in one session: a first
// slow sync, then changes on both sides, every datastore ending with the same
// items on both sides; the PC's package spans several messages of the phone's
// small size; a datastore the PC does not serve is answered 404 and the others
// go on.
#include <gtest/gtest.h>

#include "server/phone_datastores.h"

namespace {

using DsSessionPhone = syncml::test::PhoneDatastores;
using syncml::test::Item;

TEST_F(DsSessionPhone, SlowSyncThenChangesBothWaysConverge) {
    constexpr int kPcItems = 12;
    constexpr int kPhoneItems = 5;
    const char* names[] = {"card", "event", "note"};
    for (std::size_t i = 0; i < sides.size(); ++i) {
        for (int n = 0; n < kPcItems; ++n) Pc(i).AddItem(CxString(Item(std::string("pc ") + names[i], n)));
        for (int n = 0; n < kPhoneItems; ++n) phone.FindDatastore(sides[i].uri)->Add(Item(std::string("phone ") + names[i], n));
    }

    ASSERT_EQ(Session(), 1);
    EXPECT_TRUE(phone.SessionComplete());
    ExpectNoProblems();
    ExpectConverged();
    ExpectWithinSize();
    ExpectStatusesPerDatastore();
    for (std::size_t i = 0; i < sides.size(); ++i) {
        EXPECT_TRUE(phone.SlowSync(sides[i].uri)) << sides[i].uri;
        EXPECT_EQ(PcItems(i).size(), static_cast<std::size_t>(kPcItems + kPhoneItems));
    }
    // The PC's package needed several messages; every PC Add was mapped.
    EXPECT_GT(phone.Log().MessagesFromPc(), 4);
    EXPECT_EQ(phone.Log().mapsSent.size(), static_cast<std::size_t>(kPcItems) * sides.size());

    // Changes on both sides in every datastore: a two-way session carries them over.
    for (std::size_t i = 0; i < sides.size(); ++i) {
        syncml::sim::Datastore& ds = *phone.FindDatastore(sides[i].uri);
        ds.Add(Item(std::string("new phone ") + names[i], 1));
        ASSERT_TRUE(ds.Replace(ds.items.begin()->first, Item(std::string("changed on phone ") + names[i], 2)));
        const std::string gone = std::next(ds.items.begin())->first;  // a copy: Delete erases the key
        ASSERT_TRUE(ds.Delete(gone));
        Pc(i).AddItem(CxString(Item(std::string("new pc ") + names[i], 3)));
    }
    ASSERT_EQ(Session(), 1);
    ExpectNoProblems();
    ExpectConverged();
    ExpectStatusesPerDatastore();
    for (std::size_t i = 0; i < sides.size(); ++i) {
        EXPECT_FALSE(phone.SlowSync(sides[i].uri));
        EXPECT_EQ(phone.PcMode(sides[i].uri), 200);
        EXPECT_EQ(PcItems(i).size(), static_cast<std::size_t>(kPcItems + kPhoneItems + 1));
    }

    // Each datastore in a mode of its own: two-way, slow, one-way from the phone.
    phone.FindDatastore("./calendar")->syncAlert = 201;
    phone.FindDatastore("./notes")->syncAlert = 202;
    phone.FindDatastore("./notes")->Add(Item("one-way note", 4));
    ASSERT_EQ(Session(), 1);
    ExpectNoProblems();
    ExpectConverged();
    EXPECT_EQ(phone.PcMode("./contacts"), 200);
    EXPECT_EQ(phone.PcMode("./calendar"), 201);
    EXPECT_EQ(phone.PcMode("./notes"), 202);
    EXPECT_EQ(PcItems(2).size(), static_cast<std::size_t>(kPcItems + kPhoneItems + 2));
}

TEST_F(DsSessionPhone, DatastoreNotServedIsLeftOutAndTheOthersSync) {
    sides[1].served = false;  // no calendar on this PC
    phone.FindDatastore("./contacts")->Add(Item("phone card", 1));
    phone.FindDatastore("./calendar")->Add(Item("phone event", 1));
    Pc(2).AddItem(CxString(Item("pc note", 1)));

    ASSERT_EQ(Session(), 1);
    EXPECT_TRUE(phone.SessionComplete());
    ExpectNoProblems();
    ExpectConverged();
    ExpectStatusesPerDatastore();
    EXPECT_EQ(phone.Log().unserved, std::vector<std::string>{"./calendar"});
    // The calendar was not synced: its change waits, its anchor did not move.
    const syncml::sim::Datastore& calendar = *phone.FindDatastore("./calendar");
    EXPECT_EQ(calendar.PendingChanges(), 1u);
    EXPECT_TRUE(calendar.lastAnchor.empty());
    EXPECT_FALSE(phone.FindDatastore("./notes")->lastAnchor.empty());
}

}  // namespace

namespace {

// The phone suspends its session mid-way (Alert 224 instead of its next Sync
// message); its next session asks to resume (Alert 225), which the PC answers
// with 508 and a slow sync, and both sides end in step.
TEST_F(DsSessionPhone, SuspendedSessionIsResumedAsASlowSync) {
    phone.Config().maxMsgSize = 2000;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        for (int n = 0; n < 6; ++n) {
            Pc(i).AddItem(CxString(Item("pc item of " + sides[i].uri, n)));
            phone.FindDatastore(sides[i].uri)->Add(Item("phone item of " + sides[i].uri, n));
        }
    }
    phone.Config().suspendAtMessage = 3;  // after its first Sync message
    EXPECT_EQ(Session(false), 0);
    // The PC ends the suspended session at once (not after the phone's silence).
    EXPECT_NE(lastError.find("the phone suspended the session"), std::string::npos) << lastError;
    EXPECT_TRUE(phone.SessionSuspended());
    EXPECT_FALSE(phone.SessionComplete());
    ExpectNoProblems();
    int suspendStatuses = 0;
    for (const auto& st : phone.Log().statusesReceived) {
        if (st.cmd == "Alert" && st.msgRef == 3) {
            EXPECT_EQ(st.code, 200);
            ++suspendStatuses;
        }
    }
    EXPECT_EQ(suspendStatuses, 3);
    for (const auto& s : sides) {
        EXPECT_TRUE(phone.FindDatastore(s.uri)->suspended);
        EXPECT_TRUE(phone.FindDatastore(s.uri)->lastAnchor.empty());
    }

    phone.Config().suspendAtMessage = 0;
    ASSERT_EQ(Session(), 1);
    EXPECT_TRUE(phone.SessionComplete());
    ExpectNoProblems();
    ExpectConverged();
    int resumes = 0;
    for (const auto& st : phone.Log().statusesReceived) {
        if (st.cmd == "Alert" && st.msgRef == 1) {
            EXPECT_EQ(st.code, 508);
            ++resumes;
        }
    }
    EXPECT_EQ(resumes, 3);
    for (const auto& s : sides) {
        EXPECT_TRUE(phone.SlowSync(s.uri)) << s.uri;
        EXPECT_FALSE(phone.FindDatastore(s.uri)->suspended);
        EXPECT_EQ(PcItems(static_cast<std::size_t>(&s - sides.data())).size(), 12u) << s.uri;
    }
    EXPECT_NE(phone.Log().messages.front().xml.find("<Data>225</Data>"), std::string::npos);
}

}  // namespace

namespace {

// A large PC event goes out in chunks while the contacts and the notes have
// items of their own to send: each chunk follows the one before it in the
// next message, with no change of another datastore between them (a client
// takes anything else there as the end of the unfinished item).
TEST_F(DsSessionPhone, ChunksOfALargeItemAreNotInterleavedWithOtherDatastores) {
    phone.Config().maxMsgSize = 6000;  // room for a chunk (two thirds of it) beside the other answers
    ASSERT_EQ(Session(), 1);  // the first (slow) sync, with nothing on either side
    Pc(1).AddItem(CxString(Item("large event", 1) + std::string(18000, 'z')));
    for (int n = 0; n < 60; ++n) {
        Pc(0).AddItem(CxString(Item("pc card", n)));
        Pc(2).AddItem(CxString(Item("pc note", n)));
    }
    ASSERT_EQ(Session(), 1);
    ExpectNoProblems();
    ExpectConverged();
    ExpectWithinSize();

    // In the PC's messages, from a chunk with more to come up to the last
    // chunk of that item, every change is a chunk of that item.
    int chunkMessages = 0;
    bool open = false;
    for (const auto& m : phone.Log().messages) {
        if (m.fromPhone) continue;
        for (std::size_t at = m.xml.find("<Item>"); at != std::string::npos; at = m.xml.find("<Item>", at + 6)) {
            const std::size_t end = m.xml.find("</Item>", at);
            const std::string item = m.xml.substr(at, end - at);
            const bool large = item.find("large event") != std::string::npos || item.find("zzzz") != std::string::npos;
            const bool more = item.find("<MoreData") != std::string::npos;
            if (open) {
                EXPECT_TRUE(large) << "another change between the chunks of the large event";
            }
            if (large) ++chunkMessages;
            open = large && more;
        }
    }
    EXPECT_FALSE(open);
    EXPECT_GE(chunkMessages, 4);
}

}  // namespace

namespace {

// Every datastore's agent reads the client's device information, in either
// encoding: a client whose device information does not list
// SupportNumberOfChanges gets no NumberOfChanges in any of the PC's Syncs;
// one that lists it gets them for every datastore.
struct DevInfCase {
    syncml::sim::Codec codec;
    bool takes;
};

class DsSessionDevInf : public syncml::test::PhoneDatastores, public testing::WithParamInterface<DevInfCase> {};

TEST_P(DsSessionDevInf, EveryDatastoreFollowsTheClientsDeviceInformation) {
    phone.Config().codec = GetParam().codec;
    phone.Config().takesNumberOfChanges = GetParam().takes;
    phone.Config().putDevInfFirst = true;
    for (std::size_t i = 0; i < sides.size(); ++i) Pc(i).AddItem(CxString(Item("pc item", static_cast<int>(i))));
    ASSERT_EQ(Session(), 1);
    ExpectNoProblems();
    ExpectConverged();
    std::set<std::string> counted;  // the datastores whose Sync carried NumberOfChanges
    for (const auto& m : phone.Log().messages) {
        if (m.fromPhone) continue;
        for (std::size_t at = m.xml.find("<Sync>"); at != std::string::npos; at = m.xml.find("<Sync>", at + 6)) {
            const std::string sync = m.xml.substr(at, m.xml.find("</Sync>", at) - at);
            if (sync.find("<NumberOfChanges>") == std::string::npos) continue;
            for (const auto& side : sides) {
                if (sync.find("<LocURI>" + side.uri + "</LocURI>") != std::string::npos) counted.insert(side.uri);
            }
        }
    }
    const std::set<std::string> all{"./contacts", "./calendar", "./notes"};
    EXPECT_EQ(counted, GetParam().takes ? all : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, DsSessionDevInf,
                         testing::Values(DevInfCase{syncml::sim::Codec::Wbxml, false},
                                         DevInfCase{syncml::sim::Codec::Xml, false},
                                         DevInfCase{syncml::sim::Codec::Wbxml, true},
                                         DevInfCase{syncml::sim::Codec::Xml, true}));

}  // namespace

namespace {

// Every way a session of several datastores ends badly leaves its reason in
// words: the client going silent, a message that is no SyncML, the host's
// abort, a round trip that never gets on, no datastore served. None reads as
// the misleading "refused a command (last status 200)".
struct Ending {
    const char* name;
    // Sets the fault up: the phone, the datastores, the PC's contacts.
    std::function<void(syncml::sim::SimulatedPhone&, std::vector<syncml::test::Side>&, CSyncMLDB_CT&)> set;
    std::vector<std::string> words;  // each appears in the session's error text
};

const Ending kEndings[] = {
    {"ClientGoesSilent", [](auto& phone, auto&, auto&) { phone.Faults().silentFromReceive = 3; },
     {"the client's next message", "no message arrived"}},
    {"GarbageMessage", [](auto& phone, auto&, auto&) { phone.Faults().garbageAtMessage = 2; },
     {"the client's next message", "malformed input at byte", "not usable SyncML"}},
    {"HostAborts", [](auto& phone, auto&, auto&) { phone.Faults().abortFromPoll = 1; }, {"stopped by the host"}},
    {"ChangeNeverFindsRoom",
     [](auto&, auto&, CSyncMLDB_CT& contacts) {
         contacts.AddItem(CxString(Item("large card", 1) + std::string(9000, 'z')));
     },
     {"rounds in a row", "waited on each other"}},
    {"NoDatastoreServed",
     [](auto&, auto& sides, auto&) {
         for (auto& side : sides) side.served = false;
     },
     {"none of the client's datastores is served", "no datastore to synchronise"}},
};

class DsSessionEnding : public syncml::test::PhoneDatastores, public testing::WithParamInterface<Ending> {};

TEST_P(DsSessionEnding, FailureIsToldInWords) {
    GetParam().set(phone, sides, Pc(0));
    EXPECT_EQ(Session(false), 0);
    for (const std::string& words : GetParam().words) {
        EXPECT_NE(lastError.find(words), std::string::npos) << words << " in: " << lastError;
    }
    EXPECT_EQ(lastError.find("last status"), std::string::npos) << lastError;
}

INSTANTIATE_TEST_SUITE_P(Endings, DsSessionEnding, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
