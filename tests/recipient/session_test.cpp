// Whole sessions through the host's callbacks with a scripted phone: first
// session, incremental session, differing anchors, large objects each way,
// failure at every message index, both codecs, and bad input from the phone.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "recipient_support.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using namespace syncml::test;

namespace {

using Change = PhoneScript::Change;

// The parameter picks the phone's codec: true for WBXML, false for XML. Each test gets its own
// TempHome.
class Session : public ::testing::TestWithParam<bool> {
protected:
    TempHome home;
    bool wbxml() const { return GetParam(); }

    // A first session that leaves a store with the anchor "1000" and two phone items.
    void FirstSession(RecipientAgent& agent) {
        // No lastAnchor is scripted, so this is the first session. SyncReadPB stores p1 and p2
        // under the anchor "1000".
        PhoneScript script;
        script.nextAnchor = "1000";
        script.clientMessages = {{{"Add", "p1", "BEGIN:VCARD\r\nN:One\r\nEND:VCARD"},
                                  {"Add", "p2", "BEGIN:VCARD\r\nN:Two\r\nEND:VCARD"}}};
        ScriptedPhone phone(script);
        phone.wbxml = wbxml();
        Attach(agent, phone);
        ASSERT_EQ(agent.SyncReadPB(), 1);
    }
};

TEST_P(Session, FirstSessionWithoutStoreFileIsSlowSync) {
    RecipientAgent agent;
    PhoneScript script;
    script.nextAnchor = "1000";
    // The phone sends two client messages: one Add first, then an Add and a Replace.
    script.clientMessages = {{{"Add", "p1", "card one"}}, {{"Add", "p2", "card two"}, {"Replace", "p3", "card 3"}}};
    ScriptedPhone phone(script);
    phone.wbxml = wbxml();
    Attach(agent, phone);

    ASSERT_EQ(agent.SyncReadPB(), 1);
    EXPECT_EQ(agent.GetLastError(), 0);
    ASSERT_GE(phone.sent.size(), 3u);
    // StatusFor gives the status the agent returned for the named command. The phone's Alert gets
    // 508, and the agent's own Alert asks for 201.
    EXPECT_EQ(StatusFor(phone.sent[0], "SyncHdr"), 200);
    EXPECT_EQ(StatusFor(phone.sent[0], "Alert"), 508);
    auto first = ParseSent(phone.sent[0]);
    ASSERT_TRUE(first && OwnAlert(*first));
    EXPECT_EQ(Text(OwnAlert(*first)->m_pData.get()), "201");
    // The client phase: a message without Final is answered with an Alert 222.
    auto second = ParseSent(phone.sent[1]);
    ASSERT_TRUE(second && OwnAlert(*second));
    EXPECT_EQ(Text(OwnAlert(*second)->m_pData.get()), "222");

    ASSERT_TRUE(fs::exists(StoreFile(home)));
    CSyncMLDB_CT stored;
    // A second CSyncMLDB_CT loads the file the session wrote, so the checks see what is on disk
    // rather than the agent's memory.
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_STREQ(stored.GetLastAnchor(), "1000");
    const auto items = Contents(stored);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(Strip(items.at("p1")), "card one");
    EXPECT_EQ(Strip(items.at("p2")), "card two");
    EXPECT_EQ(Strip(items.at("p3")), "card 3");  // a replace of an unknown item adds it
}

TEST_P(Session, IncrementalSessionSendsDeletesReplacesAddsAndMapsUids) {
    RecipientAgent agent;
    FirstSession(agent);
    // The host enters its changes: three adds, one replace, one delete.
    CSyncMLDB_CT& db = agent.m_dbPB;
    int h1 = -1, h2 = -1;
    // Finds the handles of p1 and p2. Any uid other than "p1" goes to h2, which holds only because
    // the store has just those two items.
    for (int i = 0; i < db.GetItemCount(); ++i) {
        int handle = 0;
        char* data = nullptr;
        int length = 0;
        CxString uid;
        db.GetItemUIDByIndex(i, handle, data, length, &uid);
        // The data copy that GetItemUIDByIndex hands out is freed with delete[].
        delete[] data;
        (uid == "p1" ? h1 : h2) = handle;
    }
    ASSERT_EQ(db.ModifyItem(h1, CxString("changed one")), 1);
    ASSERT_EQ(db.DeleteItem(h2), 1);
    std::vector<CxString> added;
    for (const char* text : {"new A", "new B", "new C"}) db.AddItem(CxString(text));
    // An add cap of 2 sends the three adds as two messages, one with 2 and one with 1. That is why
    // "Add" appears twice below.
    agent.m_nMaxAddItem = 2;

    PhoneScript script;
    script.lastAnchor = "1000";
    script.nextAnchor = "2000";
    script.clientMessages = {{{"Add", "p9", "phone nine"}}};
    ScriptedPhone phone(script);
    phone.wbxml = wbxml();
    // The phone starts with p1, p2 and p9 as its own content. The PC's delete and replace then act
    // on that content.
    phone.items = {{"p1", "x"}, {"p2", "y"}, {"p9", "phone nine"}};
    Attach(agent, phone);
    ASSERT_EQ(agent.SyncWritePB(), 1);

    EXPECT_EQ(StatusFor(phone.sent[0], "Alert"), 200);
    // The sequence is: initial reply, client reply, one Delete, one Replace, two Add messages, and
    // the final reply.
    const std::vector<std::string> expected = {"", "", "Delete", "Replace", "Add", "Add", ""};
    EXPECT_EQ(ChangeKinds(phone.sent), expected);
    auto last = ParseSent(phone.sent.back());
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->GetSyncBody()->m_bFinal);

    // The phone holds the PC's changes; the store holds the phone's uids.
    EXPECT_EQ(phone.items.count("p2"), 0u);
    EXPECT_EQ(phone.items.at("p1"), "changed one");
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_STREQ(stored.GetLastAnchor(), "2000");
    const auto items = Contents(stored);
    // The three PC adds are stored under the "ph-" uids the phone assigned to them. p2 is gone.
    EXPECT_EQ(items.size(), 5u);  // p1, p9 and the three adds under their phone uids
    int mapped = 0;
    for (const auto& [uid, data] : items) {
        // An rfind at position 0 is a prefix test.
        if (uid.rfind("ph-", 0) == 0) {
            ++mapped;
            EXPECT_EQ(phone.items.at(uid), data);
        }
    }
    EXPECT_EQ(mapped, 3);
    EXPECT_EQ(items.count("p2"), 0u);
    // Progress: every counted item was reported with growing counters.
    ASSERT_FALSE(phone.progress.empty());
    // The last record holds the totals: 4 in m_nChangeTotal against one replace and three adds,
    // and the single delete in m_nDeleteTotal.
    EXPECT_EQ(phone.progress.back().m_nChangeTotal, 4);
    EXPECT_EQ(phone.progress.back().m_nDeleteTotal, 1);
}

TEST_P(Session, DifferingAnchorsTakeTheRefreshPath) {
    RecipientAgent agent;
    FirstSession(agent);
    agent.m_dbPB.AddItem(CxString("pending host item"));
    PhoneScript script;
    // The phone's last anchor 999 differs from the stored "1000". The agent answers 508 and asks
    // for 201, sending its own last anchor as Make_Anchor(true) returns it.
    script.lastAnchor = "999";
    script.nextAnchor = "3000";
    script.clientMessages = {{{"Add", "q1", "only card"}}};
    ScriptedPhone phone(script);
    phone.wbxml = wbxml();
    Attach(agent, phone);
    ASSERT_EQ(agent.SyncWritePB(), 1);

    EXPECT_EQ(StatusFor(phone.sent[0], "Alert"), 508);
    auto first = ParseSent(phone.sent[0]);
    ASSERT_TRUE(first);
    CSyncMLEmtAlert* alert = OwnAlert(*first);
    ASSERT_TRUE(alert && alert->GetItem() && alert->GetItem()->m_pMeta);
    EXPECT_EQ(Text(alert->m_pData.get()), "201");
    EXPECT_EQ(std::string(alert->GetItem()->m_pMeta->GetAnchorLast()), agent.Make_Anchor(true));
    // The store was reset: only what the phone sent in this session is kept.
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    const auto items = Contents(stored);
    // The reset drops p1, p2 and the pending host item, leaving only q1.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.count("q1"), 1u);
}

TEST_P(Session, LargeItemsTravelInChunksEachWay) {
    RecipientAgent agent;
    FirstSession(agent);
    std::string big(100 * 1024, 'x');
    // A repeating a–z pattern makes a chunk that is missing, doubled or out of place change the
    // content, which a string of one letter would hide.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    agent.m_dbPB.AddItem(CxString(big));
    agent.FixMaxMsgSize(64 * 1024);
    // 102400 bytes at an object size of 30000 gives chunks of 30000, 30000, 30000 and 12400. The
    // phone sends its copy under the same object size.
    agent.SetMaxObjSize(30000);

    PhoneScript script;
    script.lastAnchor = "1000";
    script.nextAnchor = "4000";
    script.maxObjSize = 30000;
    script.clientMessages = {{{"Add", "bigphone", big}}};
    ScriptedPhone phone(script);
    phone.wbxml = wbxml();
    Attach(agent, phone);
    ASSERT_EQ(agent.SyncWritePB(), 1);

    // The PC's item: 30000, 30000, 30000 and 12400 bytes in four messages.
    const auto kinds = ChangeKinds(phone.sent);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Add"), 4);
    bool found = false;
    for (const auto& [uid, data] : phone.items) {
        if (uid.rfind("ph-", 0) == 0) {
            EXPECT_EQ(data, big);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    const auto items = Contents(stored);
    ASSERT_EQ(items.count("bigphone"), 1u);
    EXPECT_EQ(Strip(items.at("bigphone")), big);  // one object, no bytes between chunks
    EXPECT_FALSE(agent.m_bMoreData);
}

// Every Session test runs twice, named Xml and Wbxml.
INSTANTIATE_TEST_SUITE_P(Codecs, Session, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Wbxml") : std::string("Xml"); });

// --- Failure at every message index --------------------------------------------------

enum class Fault { Send, Receive, Abort };

// The parameters are the codec and the kind of fault to inject.
class FailureAtEveryIndex : public ::testing::TestWithParam<std::tuple<bool, Fault>> {};

TEST_P(FailureAtEveryIndex, NothingSyncedBeforeIsLost) {
    const bool wbxml = std::get<0>(GetParam());
    const Fault fault = std::get<1>(GetParam());
    TempHome home;

    // A good first session gives the history: p1, p2 under anchor 1000.
    std::string savedStore;
    std::map<std::string, std::string> history;
    {
        RecipientAgent agent;
        PhoneScript script;
        script.nextAnchor = "1000";
        script.clientMessages = {{{"Add", "p1", "one"}, {"Add", "p2", "two"}}};
        ScriptedPhone phone(script);
        phone.wbxml = wbxml;
        Attach(agent, phone);
        ASSERT_EQ(agent.SyncReadPB(), 1);
        // The store and history after this good session are the baseline that every failing round
        // restores and checks against.
        savedStore = ReadFile(StoreFile(home));
        history = Contents(agent.m_dbPB);
    }
    // The lambda builds a new script for each ScriptedPhone, so each round replays the same two
    // client messages.
    auto script = [] {
        PhoneScript s;
        s.lastAnchor = "1000";
        s.nextAnchor = "2000";
        s.clientMessages = {{{"Add", "p3", "three"}}, {{"Replace", "p1", "one again"}}};
        return s;
    };
    auto run = [&](ScriptedPhone& phone) {
        RecipientAgent agent;
        Attach(agent, phone);
        // An add cap of 1 sends "pc A" and "pc B" in separate messages. This lengthens the session
        // and gives more indices to fail at.
        agent.m_nMaxAddItem = 1;
        // The host reads the store and enters two new items before the session.
        EXPECT_EQ(agent.m_dbPB.Load(), 1);
        agent.m_strLastAnchor = agent.m_dbPB.GetLastAnchor();
        agent.m_dbPB.AddItem(CxString("pc A"));
        agent.m_dbPB.AddItem(CxString("pc B"));
        return agent.SyncWritePB();
    };

    // How many sends and receives a good session makes.
    WriteFile(StoreFile(home), savedStore);
    ScriptedPhone good(script());
    good.wbxml = wbxml;
    ASSERT_EQ(run(good), 1);
    // Receive faults are indexed by receives, and Send and Abort faults by sends. At least five
    // rounds are needed for the loop to cover the session's phases.
    const int rounds = fault == Fault::Receive ? good.receives : good.sends;
    ASSERT_GE(rounds, 5);

    // An abort after the last reply is too late to matter: the session is done.
    const int last = fault == Fault::Abort ? rounds - 1 : rounds;
    for (int k = 0; k < last; ++k) {
        SCOPED_TRACE(k);
        // The old backup is removed first, so the backup checked below is the one this round's
        // failure wrote.
        fs::remove(BackupFile(home));
        WriteFile(StoreFile(home), savedStore);
        ScriptedPhone phone(script());
        phone.wbxml = wbxml;
        if (fault == Fault::Send) phone.failSendAt = k;
        if (fault == Fault::Receive) phone.loseReceiveAt = k;
        // The phone aborts after k + 1 sends, so k = 0 aborts right after the first one.
        if (fault == Fault::Abort) phone.abortAfterSends = k + 1;
        EXPECT_EQ(run(phone), 0);
        // Every failure leaves no store file, and leaves a backup at anchor "1000" that holds all
        // of the first session's items.
        EXPECT_FALSE(fs::exists(StoreFile(home)));
        ASSERT_TRUE(fs::exists(BackupFile(home)));
        std::string anchor;
        const auto kept = BackupContents(home, &anchor);
        EXPECT_EQ(anchor, "1000");
        for (const auto& [uid, data] : history) EXPECT_EQ(kept.count(uid), 1u) << uid;
        // What the phone sent before the failure was completed and is kept too.
        if (phone.receives >= 3 && !(fault == Fault::Receive && k < 2)) {
            EXPECT_EQ(kept.count("p3"), 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FailureAtEveryIndex,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(Fault::Send, Fault::Receive, Fault::Abort)));

// --- Bad input from the phone ----------------------------------------------------------

struct BadInput {
    const char* name;
    // This decides whether the bad message comes first, or after a good initial message.
    int round;  // 0: the initial message, 1: the first client-phase message
    std::string message;
};

class BadPhoneInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadPhoneInput, EndsTheSessionAndLosesNothing) {
    TempHome home;
    // A first session stores p1 under "1000". The bad input must not cost that item.
    RecipientAgent agent;
    {
        PhoneScript script;
        script.nextAnchor = "1000";
        script.clientMessages = {{{"Add", "p1", "one"}}};
        ScriptedPhone phone(script);
        Attach(agent, phone);
        ASSERT_EQ(agent.SyncReadPB(), 1);
    }
    // This is a valid final initial message whose anchors match the stored "1000". It is queued
    // before the bad one for round-1 cases.
    const std::string good = PhoneMessage(1, SyncAlert(1, 200, "1000", "2000"), true);
    FakeHost queue;
    const BadInput& input = GetParam();
    if (input.round == 1) queue.incoming.push_back(good);
    queue.incoming.push_back(input.message);
    SSyncMLCallBack cb = queue.CallBack();
    // The FakeHost's callbacks replace the scripted phone's, so the second SyncReadPB reads only
    // from the queue.
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    EXPECT_EQ(agent.SyncReadPB(), 0);
    EXPECT_TRUE(queue.incoming.empty());  // it stopped at the bad message
    EXPECT_FALSE(fs::exists(StoreFile(home)));
    std::string anchor;
    const auto kept = BackupContents(home, &anchor);
    EXPECT_EQ(anchor, "1000");
    EXPECT_EQ(kept.count("p1"), 1u);
}

// Round 0 covers: unparsable text, a missing header, body or MsgID, and Alert codes 199 and 224.
// Round 1 covers: unparsable text, a missing body or MsgID, a Put, and a Get for ./calendar.
INSTANTIATE_TEST_SUITE_P(
    Messages, BadPhoneInput,
    ::testing::Values(
        BadInput{"Unparsable", 0, "\x01\x02 this is not XML <<<"},
        BadInput{"NoHeader", 0, "<SyncML><SyncBody>" + SyncAlert(1, 200, "1000", "2") + "</SyncBody></SyncML>"},
        BadInput{"NoBody", 0, "<SyncML>" + PhoneHeader(1) + "</SyncML>"},
        BadInput{"NoMsgID", 0,
                 "<SyncML><SyncHdr><VerDTD>1.1</VerDTD></SyncHdr><SyncBody>" + SyncAlert(1, 200, "1000", "2") +
                     "</SyncBody></SyncML>"},
        BadInput{"AlertCode199", 0, PhoneMessage(1, SyncAlert(1, 199, "1000", "2"), true)},
        BadInput{"AlertCode224", 0, PhoneMessage(1, SyncAlert(1, 224, "1000", "2"), true)},
        BadInput{"ClientUnparsable", 1, "garbage"},
        BadInput{"ClientNoBody", 1, "<SyncML>" + PhoneHeader(2) + "</SyncML>"},
        BadInput{"ClientNoMsgID", 1, "<SyncML><SyncHdr></SyncHdr><SyncBody><Final/></SyncBody></SyncML>"},
        BadInput{"ClientPut", 1,
                 PhoneMessage(2, "<Put><CmdID>1</CmdID><Item><Source><LocURI>./devinf11</LocURI></Source></Item></Put>",
                              true)},
        BadInput{"ClientGetOtherTarget", 1,
                 PhoneMessage(2, "<Get><CmdID>1</CmdID><Item><Target><LocURI>./calendar</LocURI></Target></Item></Get>",
                              true)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
