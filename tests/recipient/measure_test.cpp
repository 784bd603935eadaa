// The linear measuring of server-phase messages: the WBXML size bound it
// relies on, and sizes and stop points identical to regenerating and
// measuring the whole probe for every candidate (both codecs, randomized
// lists and limits).
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/access.h"
#include "engine/probe_meter.h"
#include "recipient_support.h"
#include "support/temp_home.h"

using namespace syncml::test;
namespace rc = syncml::recipient;

namespace {

// One environment for every agent of this program, so that the probe
// meter's counters add up over the sessions of a test.
const std::shared_ptr<syncml::platform::Environment>& SharedEnvironment() {
    // Built once on first call and returned by reference, so every MeasuringAgent shares one
    // environment and its ProbeStats counters keep adding up across agents and tests; a test must
    // reset any counter it checks.
    static const auto env = syncml::platform::MakeSystemEnvironment();
    return env;
}
// A flag set here, such as measureEveryProbe, applies to every agent of the program until it is
// cleared again.
syncml::platform::Environment::ProbeStats& Probe() { return SharedEnvironment()->probe; }

class MeasuringAgent : public RecipientAgent {
public:
    // Every agent built by these tests reports to the same probe counters because the shared
    // environment is installed at construction.
    MeasuringAgent() { syncml::engine::Access::SetEnvironment(*this, SharedEnvironment()); }
    using CSyncMLAgent::_CalMsgSize;
    using CSyncMLAgent::_SyncML_PackCData;
};

// Returns 1 to maxLen characters from the alphabet; one call in five also appends the literal
// "&amp;", so the result can be up to maxLen + 5 long.
std::string RandomText(std::mt19937& rng, int maxLen) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:;,= ";
    std::uniform_int_distribution<int> len(1, maxLen);
    // sizeof alphabet counts the terminating NUL, so subtracting 2 gives the index of the last
    // real character.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::string s(static_cast<std::size_t>(len(rng)), 'x');
    for (char& c : s) c = alphabet[pick(rng)];
    if (rng() % 5 == 0) s += "&amp;";
    return s;
}

// A random document of the shapes the engine builds: statuses, alerts with
// anchors, a Sync of adds, replaces and deletes with metinf entries, CDATA
// data (any bytes but the end marker), MoreData, NumberOfChanges, a Map.
void BuildRandom(MeasuringAgent& agent, CSyncMLEmtSyncML& doc, std::mt19937& rng) {
    // Three documents in four get the declaration; the rest are the undeclared ones the bound test
    // later singles out.
    if (rng() % 4 != 0) agent.DeclareSyncML(doc);
    CSyncMLEmtSyncHdr* hdr = doc.CreateSyncHdr();
    hdr->SetVerDTD("1.1");
    hdr->SetVerProto("SyncML/1.1");
    if (rng() % 2) hdr->SetSessionID(RandomText(rng, 8).c_str());
    hdr->SetMsgID(static_cast<int>(rng() % 100000));
    if (rng() % 2) hdr->CreateTarget()->SetLoc(RandomText(rng, 30).c_str(), "");
    if (rng() % 2) hdr->CreateMeta()->AddMetInf("MaxMsgSize", std::to_string(rng() % 100000).c_str());
    CSyncMLEmtSyncBody* body = doc.CreateSyncBody();
    const int statuses = static_cast<int>(rng() % 30);
    for (int i = 0; i < statuses; ++i) {
        CSyncMLEmtStatus* st = body->AddStatus();
        st->SetCmdID(1 + static_cast<int>(rng() % 5000));
        st->SetMsgRef(static_cast<int>(rng() % 100));
        st->SetCmdRef(static_cast<int>(rng() % 100));
        st->SetCmd(rng() % 2 ? "Add" : "SyncHdr");
        if (rng() % 2) st->SetSourceRef(RandomText(rng, 20).c_str());
        st->SetData(rng() % 2 ? 200 : 213);
    }
    if (rng() % 2) {
        CSyncMLEmtAlert* alert = body->AddAlert();
        alert->SetCmdID(3);
        alert->SetData(rng() % 2 ? 201 : 222);
        CSyncMLEmtItem* item = alert->CreateItem();
        item->CreateTarget()->SetLoc(RandomText(rng, 10).c_str(), RandomText(rng, 10).c_str());
        item->CreateMeta()->AddMetInf("Anchor", (std::string("<Last>") + RandomText(rng, 16) + "</Last><Next>1</Next>").c_str());
    }
    CSyncMLEmtSync* sync = body->AddSync();
    sync->SetCmdID(9);
    if (rng() % 2) sync->SetNumberOfChanges(static_cast<int>(rng() % 1000));
    const int changes = static_cast<int>(rng() % 40);
    for (int i = 0; i < changes; ++i) {
        const int kind = static_cast<int>(rng() % 3);
        CSyncMLEmtChange* cmd = kind == 0   ? static_cast<CSyncMLEmtChange*>(sync->AddAdd())
                                : kind == 1 ? static_cast<CSyncMLEmtChange*>(sync->AddReplace())
                                            : static_cast<CSyncMLEmtChange*>(sync->AddDelete());
        cmd->SetCmdID(1 + static_cast<int>(rng() % 100000));
        CSyncMLEmtMeta* meta = cmd->CreateMeta();
        meta->AddMetInf("Type", "text/x-vcard");
        if (rng() % 3 == 0) meta->AddMetInf("Size", std::to_string(rng() % 1000000).c_str());
        CSyncMLEmtItem* item = cmd->AddItem();
        // One uid in eight may be up to 300 characters long, the others at most 12.
        const std::string uid = RandomText(rng, rng() % 8 == 0 ? 300 : 12);
        (kind == 0 ? static_cast<CSyncMLEmtLocation*>(item->CreateSource())
                   : static_cast<CSyncMLEmtLocation*>(item->CreateTarget()))
            ->SetLoc(uid.c_str(), "");
        if (kind != 2) {
            // The inner draw picks the bound: one item in ten gets up to 4999 random bytes, the
            // rest up to 59; a length of 0 is possible.
            std::string data(static_cast<std::size_t>(rng() % (rng() % 10 == 0 ? 5000 : 60)), '\0');
            for (char& c : data) c = static_cast<char>(rng() % 256);
            // Each search restarts from the beginning and overwrites the first ']' of any "]]>"
            // found, so no CDATA end marker survives, even one formed by overlapping text.
            for (std::size_t at; (at = data.find("]]>")) != std::string::npos;) data[at] = 'x';
            int packedLen = 0;
            std::unique_ptr<unsigned char[]> packed(agent._SyncML_PackCData(
                reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()), packedLen));
            // An item whose packing gives no buffer or zero length keeps no Data element at all.
            if (packed && packedLen > 0) item->SetData(reinterpret_cast<char*>(packed.get()), packedLen);
            item->m_bMoreData = rng() % 4 == 0;
        }
    }
    if (rng() % 3 == 0) {
        CSyncMLEmtMap* map = body->AddMap();
        map->SetCmdID(4);
        for (int i = 0; i < 5; ++i) {
            CSyncMLEmtMapItem* mi = map->AddMapItem();
            mi->CreateTarget()->SetLoc(RandomText(rng, 9).c_str(), "");
            mi->CreateSource()->SetLoc(RandomText(rng, 9).c_str(), "");
        }
    }
    body->m_bFinal = rng() % 2;
}

TEST(WbxmlBound, EncodingNeverExceedsTheXmlTextByMoreThanTheSlack) {
    MeasuringAgent agent;  // WBXML codec
    std::mt19937 rng(12345);
    int encoded = 0;
    // Starts far below any possible difference, so the first encoded document always replaces it.
    int worst = -1 << 30;
    for (int i = 0; i < 3000; ++i) {
        CSyncMLEmtSyncML doc;
        BuildRandom(agent, doc, rng);
        int n = 0;
        const char* xml = doc.MakeXML(n);
        ASSERT_NE(xml, nullptr);
        // n - 1 is used as the text length here, in the bound and in the failure message.
        const int size = agent._CalMsgSize(reinterpret_cast<unsigned char*>(const_cast<char*>(xml)), n - 1);
        if (size == 0) continue;  // not encodable: measured as 0 either way
        ++encoded;
        // worst keeps the largest excess of encoded size over text length; it may stay negative
        // when every encoding is shorter.
        worst = std::max(worst, size - (n - 1));
        ASSERT_LE(size, n - 1 + rc::kWbxmlSlack) << std::string(xml, static_cast<std::size_t>(n - 1));
    }
    // More than 2900 of the 3000 documents must be encodable, so skipped ones cannot leave the
    // bound untested.
    EXPECT_GT(encoded, 2900);
    // Documents without declarations come closest; the slack still covers them.
    EXPECT_LE(worst, rc::kWbxmlSlack);
}

// One randomized incremental session: pending deletes, replaces and adds with
// random sizes, random message/object sizes and caps; every decision is made
// both ways (see probe_meter.h). Returns the number of messages sent.
int RunRandomSession(unsigned seed, bool wbxml) {
    TempHome home;
    std::mt19937 rng(seed);
    MeasuringAgent agent;
    std::vector<std::pair<std::string, std::string>> seeded;
    // Each count is 0 to 24, drawn from the session's own seed so a failing seed can be replayed.
    const int dels = static_cast<int>(rng() % 25), reps = static_cast<int>(rng() % 25),
              adds = static_cast<int>(rng() % 25);
    // The first dels uids are later deleted and the next reps are modified; the index suffix keeps
    // uids distinct even when the random text repeats.
    for (int i = 0; i < dels + reps; ++i) {
        std::string uid = "s";
        uid += RandomText(rng, 20);
        uid += std::to_string(i);
        seeded.emplace_back(uid, "x");
    }
    // The anchor "1000" matches m_strLastAnchor and the script's lastAnchor set below.
    Seed(agent.m_dbPB, seeded, "1000");
    for (int i = 0; i < dels; ++i) agent.m_dbPB.DeleteItem(CxString(seeded[static_cast<std::size_t>(i)].first));
    auto data = [&] {
        // The inner draw makes one item in six up to 9000 bytes, otherwise up to 400; the first
        // byte is random and the rest are 'v'.
        const int len = 1 + static_cast<int>(rng() % (rng() % 6 == 0 ? 9000 : 400));
        std::string d = RandomText(rng, 1);
        d.resize(static_cast<std::size_t>(len), 'v');
        return d;
    };
    for (int i = 0; i < reps; ++i) {
        const std::string d = data();
        agent.m_dbPB.ModifyItem(CxString(seeded[static_cast<std::size_t>(dels + i)].first), d.data(),
                                static_cast<int>(d.size()), false);
    }
    for (int i = 0; i < adds; ++i) agent.m_dbPB.AddItem(CxString(data()));
    // -1 is the same value the large-message test below uses when all 300 Adds go out in one
    // message.
    const int caps[] = {-1, 1, 3, 10};
    agent.m_nMaxDeleteItem = caps[rng() % 4];
    agent.m_nMaxReplaceItem = caps[rng() % 4];
    agent.m_nMaxAddItem = caps[rng() % 4];
    // The base-class message limit is drawn from 1500 to 21499 bytes.
    agent.FixMaxMsgSize(1500 + static_cast<int>(rng() % 20000));
    // Half of the sessions also cap object size at 300 to 6299 bytes.
    if (rng() % 2) agent.SetMaxObjSize(300 + static_cast<int>(rng() % 6000));

    PhoneScript script;
    script.lastAnchor = "1000";
    script.nextAnchor = "2000";
    ScriptedPhone phone(script);
    phone.wbxml = wbxml;
    Attach(agent, phone);
    agent.m_strLastAnchor = "1000";
    // The both-ways comparison is switched on only around SyncWritePB and off right after, because
    // the shared flag would otherwise stay on for later tests.
    Probe().measureEveryProbe = true;
    agent.SyncWritePB();
    Probe().measureEveryProbe = false;
    return static_cast<int>(phone.sent.size());
}

class SameStopPoints : public ::testing::TestWithParam<bool> {};

TEST_P(SameStopPoints, AsMeasuringTheWholeProbeForEveryCandidate) {
    // The counters are cumulative in the shared environment, so they are zeroed before the 60
    // sessions.
    Probe().mismatches = 0;
    Probe().comparedDecisions = 0;
    Probe().comparedSizes = 0;
    int messages = 0;
    // Seeds 1 to 60 give the same deterministic sessions for both codecs.
    for (unsigned seed = 1; seed <= 60; ++seed) messages += RunRandomSession(seed, GetParam());
    EXPECT_EQ(Probe().mismatches, 0);
    EXPECT_GT(Probe().comparedDecisions, 1000);
    EXPECT_GT(messages, 300);
    if (GetParam()) {
        EXPECT_LE(Probe().maxWireExcess, rc::kWbxmlSlack);
        // The growing WBXML size was kept and equal to the whole probe's encoding.
        EXPECT_GT(Probe().comparedSizes, 1000);
    }
}

// The name generator turns the parameters false and true into the suffixes Xml and Wbxml.
INSTANTIATE_TEST_SUITE_P(Codecs, SameStopPoints, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Wbxml") : std::string("Xml"); });

TEST(LinearMeasuring, LargeMessagesNeedNoExactMeasurement) {
    for (bool wbxml : {false, true}) {
        TempHome home;
        MeasuringAgent agent;
        Seed(agent.m_dbPB, {}, "1000");
        // 300 Adds of 100 bytes each with no Add cap stay far below the 4 MiB limit set next.
        for (int i = 0; i < 300; ++i) agent.m_dbPB.AddItem(CxString(std::string(100, 'c')));
        agent.m_nMaxAddItem = -1;
        agent.FixMaxMsgSize(4 * 1024 * 1024);
        PhoneScript script;
        script.lastAnchor = "1000";
        ScriptedPhone phone(script);
        phone.wbxml = wbxml;
        Attach(agent, phone);
        agent.m_strLastAnchor = "1000";
        // Zeroed just before the session so that only this session's exact measurements are
        // counted.
        Probe().exactMeasurements = 0;
        ASSERT_EQ(agent.SyncWritePB(), 1);
        EXPECT_EQ(Probe().exactMeasurements, 0);
        // sent[2] is the third message sent, and it must carry Adds only, all 300 of them.
        EXPECT_EQ(ChangeKinds(phone.sent)[2], "Add");
        EXPECT_EQ(Changes(*ParseSent(phone.sent[2])).size(), 300u);
    }
}

}  // namespace
