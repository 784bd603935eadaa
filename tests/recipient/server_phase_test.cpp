// The server phase: order, caps and sizes of the PC's batches, chunking of
// large objects, failing statuses, NumberOfChanges, and the end of a session
// whose pending change never fits into a message.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "recipient_support.h"
#include "support/temp_home.h"

using namespace syncml::test;

namespace {

// "prefix" followed by the decimal number.
std::string Name(const char* prefix, int n) {
    std::string s = prefix;
    s += std::to_string(n);
    return s;
}

// Each test gets its own TempHome and RecipientAgent. Because home is declared first, it is
// constructed before agent and destroyed after it.
class ServerPhase : public ::testing::Test {
protected:
    TempHome home;
    RecipientAgent agent;

    // An incremental write session with matching anchors and the given phone.
    int Run(ScriptedPhone& phone) {
        Attach(agent, phone);
        // This must equal the lastAnchor set in Script() and the anchor the tests pass to Seed.
        // DifferingAnchorsTakeTheRefreshPath in the session tests shows that mismatched anchors
        // reset the store instead of running an incremental session.
        agent.m_strLastAnchor = "1000";
        return agent.SyncWritePB();
    }
    static PhoneScript Script() {
        PhoneScript s;
        s.lastAnchor = "1000";
        // This is the anchor the session moves to. Only lastAnchor has to agree with the PC.
        s.nextAnchor = "2000";
        return s;
    }
};

TEST_F(ServerPhase, DeletesGoOutInBatchesOfTheCapThenReplacesThenAdds) {
    std::vector<std::pair<std::string, std::string>> seed;
    // Seeds 26 items, u0 to u25, so that 25 can be deleted and one left over to be replaced.
    for (int i = 0; i < 26; ++i) seed.emplace_back(Name("u", i), "d");
    Seed(agent.m_dbPB, seed, "1000");
    for (int i = 0; i < 25; ++i) agent.m_dbPB.DeleteItem(CxString(Name("u", i)));
    agent.m_dbPB.ModifyItem(CxString("u25"), "new", 3, false);
    agent.m_dbPB.AddItem(CxString("added"));
    // A limit of 100000 bytes is far above what these messages need, so only the per-kind caps
    // decide how the changes are split.
    agent.FixMaxMsgSize(100000);
    ScriptedPhone phone(Script());
    ASSERT_EQ(Run(phone), 1);

    std::vector<std::size_t> counts;
    std::vector<std::string> kinds;
    for (const std::string& xml : phone.sent) {
        auto doc = ParseSent(xml);
        ASSERT_TRUE(doc);
        counts.push_back(Changes(*doc).size());
    }
    // There are eight messages. The first two are the initial reply and the client-phase reply,
    // with no changes. The 25 deletes follow in batches of 10, 10 and 5. The replace and the add
    // then each get a message of their own, and the final reply carries nothing. Different kinds
    // never share a message here.
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 10, 10, 5, 1, 1, 0}));
    EXPECT_EQ(ChangeKinds(phone.sent),
              (std::vector<std::string>{"", "", "Delete", "Delete", "Delete", "Replace", "Add", ""}));
    auto last = ParseSent(phone.sent.back());
    EXPECT_TRUE(last->GetSyncBody()->m_bFinal);
    EXPECT_EQ(Changes(*last).size(), 0u);
    // The final reply carries no Sync at all.
    for (int i = 0; i < last->GetSyncBody()->GetCmdCount(); ++i) {
        EXPECT_NE(std::string(last->GetSyncBody()->GetCmd(i)->m_pTag), "Sync");
    }
    // After a successful session the store has no pending change left.
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);
}

TEST_F(ServerPhase, MessagesStayWithinTheSizeLimit) {
    std::vector<std::pair<std::string, std::string>> seed;
    for (int i = 0; i < 60; ++i) seed.emplace_back(Name("uid-", i), "d");
    Seed(agent.m_dbPB, seed, "1000");
    for (int i = 0; i < 60; ++i) agent.m_dbPB.DeleteItem(CxString(Name("uid-", i)));
    // With the delete cap at -1 and a 2500-byte limit, the test looks only at how size splits the
    // 60 deletes.
    agent.m_nMaxDeleteItem = -1;
    agent.FixMaxMsgSize(2500);
    ScriptedPhone phone(Script());
    ASSERT_EQ(Run(phone), 1);
    std::size_t total = 0;
    int batches = 0;
    for (const std::string& xml : phone.sent) {
        // The limit covers each whole message, header and statuses included, not just its changes.
        EXPECT_LE(xml.size(), 2500u);
        auto doc = ParseSent(xml);
        const std::size_t n = Changes(*doc).size();
        total += n;
        // Only messages that carry changes count as batches. All 60 deletes must arrive, spread
        // over more than two such messages.
        batches += n > 0;
    }
    EXPECT_EQ(total, 60u);
    EXPECT_GT(batches, 2);
}

TEST_F(ServerPhase, LargeReplaceGoesOutInChunksOfTheObjectSize) {
    Seed(agent.m_dbPB, {{"big", "old"}}, "1000");
    const std::string data(10000, 'q');
    agent.m_dbPB.ModifyItem(CxString("big"), data.data(), static_cast<int>(data.size()), false);
    // An object size of 4000 cuts the 10000-byte replace into 4000 + 4000 + 2000 bytes. The
    // 20000-byte message limit is above any one chunk.
    agent.SetMaxObjSize(4000);
    agent.FixMaxMsgSize(20000);
    ScriptedPhone phone(Script());
    ASSERT_EQ(Run(phone), 1);

    std::vector<std::string> chunks;
    for (const std::string& xml : phone.sent) {
        auto doc = ParseSent(xml);
        for (CSyncMLEmtChange* c : Changes(*doc)) {
            CSyncMLEmtItem* item = c->GetItem(0);
            const std::string part = Strip(Text(item->m_pData.get()).size() ? std::string() : std::string());
            int n = 0;
            const char* v = item->m_pData->GetValue(n);
            // The test takes n - 1 bytes, because the length GetValue reports is one byte more
            // than the chunk's text.
            chunks.push_back(std::string(v, static_cast<std::size_t>(n - 1)));
            const char* size = c->m_pMeta ? c->m_pMeta->GetMetInf("Size") : nullptr;
            if (chunks.size() == 1) {
                ASSERT_NE(size, nullptr);
                // Only the first chunk announces the object's full size in its Meta. Later chunks
                // carry no Size.
                EXPECT_STREQ(size, "10000");
            } else {
                EXPECT_EQ(size, nullptr);
            }
            // MoreData is set on chunks 1 and 2 and cleared on the third, which ends the object.
            EXPECT_EQ(item->m_bMoreData, chunks.size() < 3);
        }
    }
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].size(), 4000u);
    EXPECT_EQ(chunks[1].size(), 4000u);
    EXPECT_EQ(chunks[2].size(), 2000u);
    // The phone joins the three chunks back into the whole 10000-byte value.
    EXPECT_EQ(phone.items.at("big"), data);
    EXPECT_FALSE(agent.m_bMoreData);
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);
}

TEST_F(ServerPhase, FailingStatusEndsThePhaseWithAFinalReply) {
    Seed(agent.m_dbPB, {}, "1000");
    for (int i = 0; i < 5; ++i) agent.m_dbPB.AddItem(CxString(Name("pc ", i)));
    // With five adds under a cap of 2, a full run would send batches of 2, 2 and 1. The status-500
    // override stops it after the first batch.
    agent.m_nMaxAddItem = 2;
    PhoneScript script = Script();
    script.statusCodeOverride = 500;
    ScriptedPhone phone(script);
    EXPECT_EQ(Run(phone), 1);
    EXPECT_EQ(agent.GetLastError(), 50);
    // Initial, client reply, first batch of two, then a Final reply.
    ASSERT_EQ(phone.sent.size(), 4u);
    auto last = ParseSent(phone.sent.back());
    EXPECT_TRUE(last->GetSyncBody()->m_bFinal);
    EXPECT_EQ(Changes(*last).size(), 0u);
    // All five adds are still pending, because no add got a success status.
    EXPECT_EQ(agent.m_dbPB.GetPreAddCount(), 5);  // nothing completed
}

TEST_F(ServerPhase, NumberOfChangesIsAnnouncedUnlessSwitchedOff) {
    for (bool off : {false, true}) {
        SCOPED_TRACE(off);
        // Each round uses a fresh agent, so switching NumberOfChanges off in the second round
        // cannot leak into the first.
        RecipientAgent fresh;
        Seed(fresh.m_dbPB, {}, "1000");
        fresh.m_dbPB.AddItem(CxString("one"));
        if (off) fresh.SetNoSupportNumberOfChanged();
        ScriptedPhone phone(Script());
        Attach(fresh, phone);
        fresh.m_strLastAnchor = "1000";
        ASSERT_EQ(fresh.SyncWritePB(), 1);
        // sent[2] is the first message after the initial and client-phase replies, and it holds
        // the PC's Sync.
        auto doc = ParseSent(phone.sent[2]);
        CSyncMLEmtSync* sync = nullptr;
        for (int i = 0; i < doc->GetSyncBody()->GetCmdCount(); ++i) {
            if (std::string(doc->GetSyncBody()->GetCmd(i)->m_pTag) == "Sync") {
                sync = static_cast<CSyncMLEmtSync*>(doc->GetSyncBody()->GetCmd(i));
            }
        }
        ASSERT_TRUE(sync);
        // The single pending add is announced as "1". When the feature is switched off, the
        // element is left empty.
        EXPECT_EQ(Text(sync->m_pNumberOfChanges.get()), off ? "" : "1");
        EXPECT_STREQ(sync->m_pTarget->GetLocURI(), "./contacts");
        EXPECT_STREQ(sync->m_pSource->GetLocURI(), "./pcdb");
    }
}

// Describes one case of a pending change that cannot be sent: a message limit, plus either a
// delete uid or an add cap, and an optional object size.
struct Unsendable {
    const char* name;
    int maxMsgSize;
    std::string deleteUid;  // a pending delete with this uid, or
    int addCap;             // a pending add under this cap
    int objSize = -2;       // the host's object size (-2: not set)
};

class NeverFits : public ServerPhase, public ::testing::WithParamInterface<Unsendable> {};

TEST_P(NeverFits, EndsTheSessionWith413InsteadOfLoopingForever) {
    const Unsendable& c = GetParam();
    // The SyncML folder and the empty PleaseLogSyncML.txt are created before the session. The test
    // reads Agent.log from that folder at the end.
    std::filesystem::create_directories(home.state() / "syncml" / "SyncML");
    WriteFile(home.state() / "syncml" / "PleaseLogSyncML.txt", "");
    Seed(agent.m_dbPB, {{"keep", "kept item"}}, "1000");
    // Saving makes "keep" part of the stored history, and that history must come out unchanged in
    // the backup.
    ASSERT_EQ(agent.m_dbPB.Save(), 1);
    if (!c.deleteUid.empty()) {
        Seed(agent.m_dbPB, {{c.deleteUid, "x"}}, "1000");
        agent.m_dbPB.DeleteItem(CxString(c.deleteUid));
    } else {
        agent.m_dbPB.AddItem(CxString("pc item"));
    }
    agent.m_nMaxAddItem = c.addCap;
    agent.FixMaxMsgSize(c.maxMsgSize);
    if (c.objSize != -2) agent.SetMaxObjSize(c.objSize);
    ScriptedPhone phone(Script());
    // The session fails with status 413 and error 50. At most four receives shows it gave up
    // instead of resending round after round. The store file is gone, and the backup still holds
    // "keep".
    EXPECT_EQ(Run(phone), 0);
    EXPECT_EQ(agent.m_nLastStatus, 413);
    EXPECT_EQ(agent.GetLastError(), 50);
    EXPECT_LE(phone.receives, 4);  // it did not go on round after round
    EXPECT_FALSE(std::filesystem::exists(StoreFile(home)));
    EXPECT_EQ(BackupContents(home).count("keep"), 1u);
    const std::string log = ReadFile(home.state() / "syncml" / "SyncML" / "Agent.log");
    EXPECT_NE(log.find("does not fit into a message"), std::string::npos);
}

// The cases are: a 3000-character delete uid under a 1500-byte message limit; an add cap of 0; and
// an object size of 0 with an add cap of 10. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Cases, NeverFits,
                         ::testing::Values(Unsendable{"HugeDeleteUid", 1500, std::string(3000, 'u'), 10},
                                           Unsendable{"AddCapZero", 16384, "", 0},
                                           Unsendable{"ObjectSizeZero", 16384, "", 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
