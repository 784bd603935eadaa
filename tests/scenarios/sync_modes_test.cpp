// The generic agent in every sync mode against the phone simulator opening
// with that mode: what each side holds afterwards, the codes of the Alerts and
// Statuses, a slow sync matching the phone's copies of the PC's items, and a
// phone killed before its Map recovering without duplicates.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "phone_sim.h"
#include "scenario_support.h"
#include "support/phone_link.h"
#include "syncml/agent_profiles.h"

namespace syncml::scenario {
namespace {

class GenericAgent : public CGenericDS_SyncML_Agent {
public:
    using CGenericDS_SyncML_Agent::m_strLastAnchor;
};

using Contents = std::multiset<std::string>;

class SyncModes : public ::testing::Test {
protected:
    test::TempHome home;
    sim::SimulatedPhone phone;
    sim::Datastore& ds = phone.AddDatastore("./contacts", "text/vcard", "3.0");
    CSyncMLDB_CT pc;  // the PC's store between sessions, as a host keeps it
    int mode = 0;     // the agent's mode in the last session

    // One session of a new agent on the PC's store, the phone opening with
    // `code` (0: its own choice). The store takes the result of a good session only.
    int Session(int code = 0) {
        GenericAgent agent;
        agent.m_dbPB = pc;
        agent.m_strLastAnchor = pc.GetLastAnchor();
        phone.Config().syncAlert = code;
        EXPECT_TRUE(test::Attach(agent, phone));
        EXPECT_TRUE(phone.BeginPhoneSession("./contacts"));
        const int ok = agent.SyncWritePB();
        mode = agent.GetSyncMode();
        if (ok == 1) pc = agent.m_dbPB;
        return ok;
    }
    // The items in step on the PC, and those the phone holds.
    Contents Pc() {
        Contents out;
        for (const auto& [uid, item] : Items(pc)) {
            if (item.state == SYNCML_CT_ITEM_SYNCED) out.insert(item.data);
        }
        return out;
    }
    Contents Phone() const {
        Contents out;
        for (const auto& [uid, data] : ds.items) out.insert(test::Strip(data));
        return out;
    }
    std::string PhoneUidOf(const std::string& data) const {
        for (const auto& [uid, held] : ds.items) {
            if (test::Strip(held) == data) return uid;
        }
        return {};
    }
    int PcHandleOf(const std::string& data) {
        for (const auto& [uid, item] : Items(pc)) {
            if (item.data == data) return HandleOf(pc, uid);
        }
        return -1;
    }
    // The code of the PC's Status for the phone's command naming `uid` (-1: none).
    int StatusFor(const std::string& cmd, const std::string& uid) const {
        for (const auto& s : phone.Log().statusesReceived) {
            if (s.cmd == cmd && (s.sourceRef == uid || s.targetRef == uid)) return s.code;
        }
        return -1;
    }
    // A first slow sync: the PC holds A and B (to be added), the phone A and C.
    void InStep() {
        pc.AddItem(CxString("A"));
        pc.AddItem(CxString("B"));
        ds.Add("A");
        ds.Add("C");
        ASSERT_EQ(Session(), 1);
        ASSERT_EQ(mode, 201);
        ASSERT_EQ(Pc(), (Contents{"A", "B", "C"}));
        ASSERT_EQ(Phone(), (Contents{"A", "B", "C"}));
        ASSERT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
        // The phone's copy of A was taken as the PC's A: only B went out.
        ASSERT_EQ(phone.Log().mapsSent.size(), 1u);
    }
};

TEST_F(SyncModes, SlowSyncKeepsThePcsPendingChangesAndSendsWhatThePhoneLacks) {
    InStep();
    ASSERT_TRUE(pc.ModifyItem(PcHandleOf("B"), CxString("B2")));
    ds.items.erase(PhoneUidOf("A"));  // lost on the phone, unknown to the PC
    phone.Config().forceSlowSync = true;
    ASSERT_EQ(Session(), 1);
    EXPECT_EQ(mode, 201);
    EXPECT_EQ(Phone(), (Contents{"A", "B2", "C"}));
    EXPECT_EQ(Pc(), (Contents{"A", "B2", "C"}));
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
}

TEST_F(SyncModes, OneWayFromClientTakesThePhonesChangesAndSendsNothing) {
    InStep();
    pc.AddItem(CxString("P"));
    ASSERT_TRUE(pc.ModifyItem(PcHandleOf("B"), CxString("B2")));
    ASSERT_TRUE(pc.DeleteItem(PcHandleOf("C")));
    ds.Add("Q");
    ASSERT_EQ(Session(202), 1);
    EXPECT_EQ(mode, 202);
    EXPECT_EQ(phone.PcMode(), 202);
    EXPECT_EQ(Phone(), (Contents{"A", "B", "C", "Q"}));
    // The PC took Q; its own changes stay: the add pending, B and C still known.
    EXPECT_EQ(Pc(), (Contents{"A", "B2", "C", "Q"}));
    EXPECT_EQ(pc.GetPreAddCount(), 1);
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
    // The next two-way session sends the pending add.
    ASSERT_EQ(Session(200), 1);
    EXPECT_EQ(Phone().count("P"), 1u);
}

TEST_F(SyncModes, RefreshFromClientMakesThePcThePhonesCopy) {
    InStep();
    pc.AddItem(CxString("P"));
    ds.Add("Q");
    ASSERT_TRUE(ds.Delete(PhoneUidOf("B")));
    ds.lastAnchor = "not the PC's";  // a refresh never needs the anchors
    ASSERT_EQ(Session(203), 1);
    EXPECT_EQ(mode, 203);
    for (const auto& s : phone.Log().statusesReceived) EXPECT_NE(s.code, 508) << s.cmd;
    EXPECT_EQ(Phone(), (Contents{"A", "C", "Q"}));
    EXPECT_EQ(Pc(), (Contents{"A", "C", "Q"}));
    EXPECT_EQ(pc.GetItemCount(), 3);  // P is gone, nothing pending
    EXPECT_TRUE(phone.Log().mapsSent.empty());
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
}

TEST_F(SyncModes, OneWayFromServerSendsThePcsChangesAndTakesNone) {
    InStep();
    pc.AddItem(CxString("P"));
    ds.Add("Q");
    ASSERT_EQ(Session(204), 1);
    EXPECT_EQ(mode, 204);
    EXPECT_EQ(Phone(), (Contents{"A", "B", "C", "P", "Q"}));
    EXPECT_EQ(Pc(), (Contents{"A", "B", "C", "P"}));
    EXPECT_EQ(ds.added.size(), 1u);  // Q stays a change of the phone
    ASSERT_EQ(Session(200), 1);
    EXPECT_EQ(Pc(), (Contents{"A", "B", "C", "P", "Q"}));
}

TEST_F(SyncModes, RefreshFromServerReplacesThePhonesItemsWithThePcs) {
    InStep();
    pc.AddItem(CxString("P"));
    ASSERT_TRUE(pc.DeleteItem(PcHandleOf("C")));
    ds.Add("Q");
    ds.lastAnchor = "not the PC's";
    ASSERT_EQ(Session(205), 1);
    EXPECT_EQ(mode, 205);
    EXPECT_EQ(phone.PcMode(), 205);
    EXPECT_EQ(Phone(), (Contents{"A", "B", "P"}));
    EXPECT_EQ(Pc(), (Contents{"A", "B", "P"}));
    EXPECT_EQ(pc.GetItemCount(), 3);  // each under the phone's new uid, nothing pending
    EXPECT_EQ(phone.Log().mapsSent.size(), 3u);
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
}

// The codes of a server-alerted sync name the same modes; the modes that
// carry changes since the last session need the anchors to match.
TEST_F(SyncModes, AlertCodesAndRefreshRequired) {
    InStep();
    struct Case {
        int code;
        bool anchorsMatch;
        int expectedMode;
    };
    const Case cases[] = {
        {206, true, 200}, {207, true, 202}, {208, true, 203}, {209, true, 204}, {210, true, 205},
        {200, false, 201}, {202, false, 201}, {204, false, 201}, {203, false, 203}, {205, false, 205},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.anchorsMatch ? "" : " with another Last anchor"));
        if (!c.anchorsMatch) ds.lastAnchor = "not the PC's";
        ASSERT_EQ(Session(c.code), 1);
        EXPECT_EQ(mode, c.expectedMode);
        EXPECT_EQ(phone.PcMode(), c.expectedMode);
        bool refused = false;
        for (const auto& s : phone.Log().statusesReceived) refused |= s.cmd == "Alert" && s.code == 508;
        EXPECT_EQ(refused, !c.anchorsMatch && c.expectedMode == 201);
        EXPECT_EQ(Pc(), (Contents{"A", "B", "C"}));
        EXPECT_EQ(Phone(), (Contents{"A", "B", "C"}));
        EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
    }
}

// An Add under an identifier the PC holds replaces that item; a Replace is
// answered 200 for an item the PC holds and 201 when it adds one.
TEST_F(SyncModes, AddOfAKnownItemReplacesItAndReplaceCodesSayWhatHappened) {
    InStep();
    const std::string a = PhoneUidOf("A");
    const std::string b = PhoneUidOf("B");
    ds.items[a] = "A2";
    ds.added.insert(a);
    ASSERT_TRUE(ds.Replace(b, "B2"));
    ds.items["new"] = "Z";
    ds.replaced.insert("new");
    ASSERT_EQ(Session(), 1);
    EXPECT_EQ(StatusFor("Add", a), 201);
    EXPECT_EQ(StatusFor("Replace", b), 200);
    EXPECT_EQ(StatusFor("Replace", "new"), 201);
    EXPECT_EQ(Pc(), (Contents{"A2", "B2", "C", "Z"}));
    EXPECT_EQ(Items(pc).count(a), 1u);
}

// The phone got the PC's Adds but was cut off before its Map; after the
// failed session the host puts the last good store back and enters its items
// again. The phone's recovery slow sync sends them under its own uids: each
// is taken as the PC's item with the same content, none goes out again.
class KilledBeforeMap : public SyncModes, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledBeforeMap, RecoveryHasNoDuplicates) {
    InStep();
    const std::string big = Card("Large", 3000);
    pc.AddItem(CxString("P1"));
    pc.AddItem(CxString(big));
    const CSyncMLDB_CT good = pc;
    // Transfers: the phone's Alert, the answer, the phone's Sync, the PC's
    // Adds, then the phone's Statuses and Map, which never arrive.
    phone.Faults().dropAtTransfer = 5;
    ASSERT_EQ(Session(), 0);
    ASSERT_EQ(Phone(), (Contents{"A", "B", "C", "P1", big}));
    pc = good;

    phone.Faults().dropAtTransfer = 0;
    phone.Config().forceSlowSync = true;
    phone.Config().slowSyncAsAdds = GetParam();
    phone.Config().chunkSize = 1000;  // the large copy arrives in chunks
    ASSERT_EQ(Session(), 1);
    EXPECT_EQ(mode, 201);
    EXPECT_TRUE(phone.Log().mapsSent.empty()) << "the PC sent its items again";
    EXPECT_EQ(Phone(), (Contents{"A", "B", "C", "P1", big}));
    EXPECT_EQ(Pc(), (Contents{"A", "B", "C", "P1", big}));
    EXPECT_EQ(pc.GetItemCount(), 5);
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
}

// The answer to the phone's last message carries a Status for each of its
// items and then as many of the PC's items as fit: each reply stays within
// the phone's message size (a reply measured with its Statuses numbered
// otherwise than sent went over it and the session failed).
TEST_F(SyncModes, ManyItemsFromBothSidesFitTheMessages) {
    phone.Config().maxMsgSize = 100000;
    for (int i = 0; i < 1200; ++i) pc.AddItem(CxString(Card(Named("pc", i), 120)));
    for (int i = 0; i < 400; ++i) ds.Add(Card(Named("ph", i), 120));
    ASSERT_EQ(Session(), 1);
    EXPECT_EQ(Phone().size(), 1600u);
    EXPECT_EQ(Pc().size(), 1600u);
    for (const auto& m : phone.Log().messages) EXPECT_LE(m.bytes.size(), 100000u);
}

INSTANTIATE_TEST_SUITE_P(Phones, KilledBeforeMap, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SlowSyncAsAdds" : "SlowSyncAsReplaces"; });

}  // namespace
}  // namespace syncml::scenario
