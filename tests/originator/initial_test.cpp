// The phone's initialisation package: slow-sync and two-way decisions, the
// echoed anchors, credentials, the phone's size announcements, device
// information Put/Get, the Status for an Alert item without Meta, bad codes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "originator_support.h"

using namespace syncml::test;

namespace {

// Describes the phone's initialisation package. The defaults give Alert code 200, anchors Last 5
// and Next 6, an Alert Meta, no Cred, no size announcements and one Get.
struct Package {
    int alertCode = 200;
    std::string last = "5";
    std::string next = "6";
    bool alertMeta = true;   // the Alert item carries a Meta
    bool cred = false;
    std::string maxMsgSize;  // header meta, "" for none
    std::string maxObjSize;  // Alert item meta, "" for none
    // Number of Get commands, given CmdIDs from 4 upward.
    int gets = 1;
    std::string alertData;   // overrides the code text when not empty
};

// Builds the package: a version 1.0 header with MsgID 1, statuses 200 for the PC's header and
// Alert of message 0, a Put of device information, the Gets, and an Alert with fixed CmdID 9 from
// ./contacts to ./pcdb. The anchors and MaxObjSize go into the Alert item's Meta only when
// alertMeta is set.
std::string Build(const Package& p) {
    std::string hdr = "<SyncHdr><VerDTD>1.0</VerDTD><VerProto>SyncML/1.0</VerProto><SessionID>0</SessionID>"
                      "<MsgID>1</MsgID><Target><LocURI>PC Suite</LocURI></Target>"
                      "<Source><LocURI>IMEI:1</LocURI><LocName>phone</LocName></Source>";
    if (p.cred) {
        hdr += "<Cred><Meta><Format xmlns=\"syncml:metinf\">b64</Format><Type xmlns=\"syncml:metinf\">"
               "syncml:auth-basic</Type></Meta><Data>dTpw</Data></Cred>";
    }
    if (!p.maxMsgSize.empty()) hdr += "<Meta><MaxMsgSize xmlns=\"syncml:metinf\">" + p.maxMsgSize + "</MaxMsgSize></Meta>";
    hdr += "</SyncHdr>";
    std::string body = "<SyncBody><Status><CmdID>1</CmdID><MsgRef>0</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
                       "<Data>200</Data></Status><Status><CmdID>2</CmdID><MsgRef>0</MsgRef><CmdRef>1</CmdRef>"
                       "<Cmd>Alert</Cmd><Data>200</Data></Status>"
                       "<Put><CmdID>3</CmdID><Item><Source><LocURI>./devinf11</LocURI></Source>"
                       "<Data>DEVICE_INFO</Data></Item></Put>";
    // With gets = 2 the Gets have CmdIDs 4 and 5; OnlyTheLastGetIsAnswered depends on those
    // values.
    for (int g = 0; g < p.gets; ++g) {
        body += "<Get><CmdID>" + std::to_string(4 + g) +
                "</CmdID><Item><Target><LocURI>./devinf11</LocURI></Target></Item></Get>";
    }
    std::string meta;
    if (p.alertMeta) {
        meta = "<Meta><Anchor xmlns=\"syncml:metinf\"><Last>" + p.last + "</Last><Next>" + p.next + "</Next></Anchor>";
        if (!p.maxObjSize.empty()) meta += "<MaxObjSize xmlns=\"syncml:metinf\">" + p.maxObjSize + "</MaxObjSize>";
        meta += "</Meta>";
    }
    // alertData lets non-numeric or out-of-range text reach the parser exactly as written.
    const std::string data = p.alertData.empty() ? std::to_string(p.alertCode) : p.alertData;
    body += "<Alert><CmdID>9</CmdID><Data>" + data + "</Data><Item><Target><LocURI>./pcdb</LocURI></Target>"
            "<Source><LocURI>./contacts</LocURI></Source>" + meta + "</Item></Alert><Final/></SyncBody>";
    return "<SyncML>" + hdr + body + "</SyncML>";
}

struct Parsed {
    int result = 0;
    std::string reply;
};

// Declares the reply, runs ParseInitialMsg on the built package and serialises the reply; a null
// serialisation becomes "".
Parsed ParseInit(OriginatorAgent& agent, const Package& p) {
    std::string text = Build(p);
    CSyncMLEmtSyncML reply;
    agent.DeclareSyncML(reply);
    Parsed out;
    out.result = agent.ParseInitialMsg(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()),
                                       reply);
    int n = 0;
    const char* xml = reply.MakeXML(n);
    out.reply = xml ? xml : "";
    return out;
}

// An agent whose store holds two synced items under the anchor "5".
struct Prepared {
    // The store is seeded with anchor "5", and the agent's last anchor is also "5", so the
    // package's default Last of 5 matches and a two-way sync is possible.
    OriginatorAgent agent;
    Prepared() {
        SetAddresses(agent);
        agent.m_strCTType = "text/x-vcard";
        agent.m_pCurDB = &agent.m_dbPB;
        Seed(agent.m_dbPB, {{"a", "one"}, {"b", "two"}}, "5");
        agent.m_strLastAnchor = "5";
        // As the first message left them.
        agent.SetVerDTD("1.1");
        agent.SetVerProto("SyncML/1.1");
    }
};

// Tags of the reply's commands with the Cmd of each Status: "Status:SyncHdr", "Alert", ...
std::vector<std::string> Shape(const std::string& xml) {
    // Returns an empty list when the text does not parse, so a comparison with the expected shape
    // fails.
    std::vector<std::string> out;
    auto doc = ParseSent(xml);
    if (!doc) return out;
    for (int i = 0; i < doc->GetSyncBody()->GetCmdCount(); ++i) {
        CSyncMLEmt* c = doc->GetSyncBody()->GetCmd(i);
        std::string tag = c->m_pTag;
        if (tag == "Status") tag += ":" + Text(static_cast<CSyncMLEmtStatus*>(c)->m_pCmd.get());
        out.push_back(tag);
    }
    return out;
}

CSyncMLEmtStatus* StatusOf(CSyncMLEmtSyncML& doc, const std::string& cmd) {
    // Returns the first Status whose Cmd equals cmd, or nullptr if none does.
    for (int i = 0; i < doc.GetSyncBody()->GetCmdCount(); ++i) {
        CSyncMLEmt* c = doc.GetSyncBody()->GetCmd(i);
        if (std::string(c->m_pTag) == "Status" && Text(static_cast<CSyncMLEmtStatus*>(c)->m_pCmd.get()) == cmd) {
            return static_cast<CSyncMLEmtStatus*>(c);
        }
    }
    return nullptr;
}

struct DecisionCase {
    const char* name;
    int code;
    std::string last;
    // storeFailed is copied into m_bSlowSync before parsing; slow is the outcome each case
    // expects.
    bool storeFailed;  // m_bSlowSync
    bool slow;
};

class SyncDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(SyncDecision, StatusOwnAlertAnchorsAndStore) {
    const DecisionCase& c = GetParam();
    Prepared p;
    p.agent.m_bSlowSync = c.storeFailed;
    Package pkg;
    pkg.alertCode = c.code;
    pkg.last = c.last;
    const Parsed r = ParseInit(p.agent, pkg);
    ASSERT_EQ(r.result, 1);
    // A slow outcome answers the phone's Alert with 508 and makes the PC's own Alert carry 201. A
    // two-way outcome uses 200 for both.
    EXPECT_EQ(StatusFor(r.reply, "Alert"), c.slow ? 508 : 200);
    auto doc = ParseSent(r.reply);
    ASSERT_TRUE(doc);
    CSyncMLEmtAlert* own = doc->GetSyncBody()->GetFirstAlert();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Text(own->m_pData.get()), c.slow ? "201" : "200");
    // The PC echoes the phone's anchors, addressed back to the phone's datastore.
    ASSERT_NE(own->GetItem(), nullptr);
    ASSERT_NE(own->GetItem()->m_pMeta, nullptr);
    EXPECT_STREQ(own->GetItem()->m_pMeta->GetAnchorLast(), c.last.c_str());
    EXPECT_STREQ(own->GetItem()->m_pMeta->GetAnchorNext(), "6");
    EXPECT_STREQ(own->GetItem()->m_pTarget->GetLocURI(), "./contacts");
    EXPECT_STREQ(own->GetItem()->m_pSource->GetLocURI(), "./pcdb");
    // A slow sync empties the store; a two-way sync keeps both seeded items.
    EXPECT_EQ(p.agent.m_dbPB.GetItemCount(), c.slow ? 0 : 2);
    // The phone's code is kept as sent, e.g. 223 in HighestCode.
    EXPECT_EQ(p.agent.m_nAlertCode, c.code);
}

// Anchors are compared exactly: a Last of "4", or "5" with a trailing space, differs from the
// stored "5" and forces a slow sync. 223 is accepted as two-way, and UnusableAlertCodeOrInputFails
// shows that 224 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyncDecision,
    ::testing::Values(DecisionCase{"TwoWaySameAnchor", 200, "5", false, false},
                      DecisionCase{"HighestCode", 223, "5", false, false},
                      DecisionCase{"AnchorDiffers", 200, "4", false, true},
                      DecisionCase{"AnchorDiffersInCase", 200, "5 ", false, true},
                      DecisionCase{"PhoneAsksSlow", 201, "5", false, true},
                      DecisionCase{"StoreFailedToLoad", 200, "5", true, true}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

TEST(InitialPackage, ReplyShapeNumberingAndHeader) {
    Prepared p;
    const Parsed r = ParseInit(p.agent, Package{});
    ASSERT_EQ(r.result, 1);
    // The reply starts with the header status and the statuses for Put and Alert. Then come the
    // PC's own Alert, the status for the Get and the Results that answer it.
    EXPECT_EQ(Shape(r.reply), (std::vector<std::string>{"Status:SyncHdr", "Status:Put", "Status:Alert", "Alert",
                                                         "Status:Get", "Results"}));
    auto doc = ParseSent(r.reply);
    ASSERT_TRUE(doc);
    CSyncMLEmtSyncHdr* hdr = doc->GetSyncHdr();
    // Versions are the agent's, not the phone's; the answer carries the phone's MsgID.
    EXPECT_STREQ(hdr->GetVerDTD(), "1.1");
    EXPECT_STREQ(hdr->GetVerProto(), "SyncML/1.1");
    EXPECT_STREQ(hdr->GetMsgID(), "1");
    EXPECT_STREQ(hdr->GetTarget()->GetLocURI(), "IMEI:1");
    EXPECT_STREQ(hdr->GetSource()->GetLocURI(), kPcUri);
    EXPECT_TRUE(doc->GetSyncBody()->m_bFinal);
    // After answering the phone's message 1, the agent's MsgID is 2.
    EXPECT_EQ(p.agent.m_nMsgID, 2);
    // The datastore names come from the phone's Alert item: m_strSourceDB takes its Source and
    // m_strTargetDB its Target.
    EXPECT_EQ(p.agent.m_strSourceDB, "./contacts");
    EXPECT_EQ(p.agent.m_strTargetDB, "./pcdb");
    EXPECT_EQ(StatusFor(r.reply, "SyncHdr"), 200);
    // Commands are numbered from 1 in the order they were added.
    std::vector<std::string> ids;
    for (int i = 0; i < doc->GetSyncBody()->GetCmdCount(); ++i) {
        CSyncMLEmt* c = doc->GetSyncBody()->GetCmd(i);
        const std::string tag = c->m_pTag;
        if (tag == "Status") ids.push_back(Text(static_cast<CSyncMLEmtStatus*>(c)->m_pCmdID.get()));
        if (tag == "Alert") ids.push_back(Text(static_cast<CSyncMLEmtAlert*>(c)->m_pCmdID.get()));
        if (tag == "Results") ids.push_back(Text(static_cast<CSyncMLEmtResults*>(c)->m_pCmdID.get()));
    }
    // For the six commands of the default reply, the ids are 1 to 6 without gaps.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST(InitialPackage, AlertStatusEchoesTheMetaOrCarriesNoItemWithoutOne) {
    for (const bool withMeta : {true, false}) {
        Prepared p;
        Package pkg;
        pkg.alertMeta = withMeta;
        pkg.last = "";  // without a Meta the phone's Last is empty as well
        // The agent's anchor is also emptied, so it matches the empty Last.
        p.agent.m_strLastAnchor = "";
        const Parsed r = ParseInit(p.agent, pkg);
        ASSERT_EQ(r.result, 1);
        auto doc = ParseSent(r.reply);
        ASSERT_TRUE(doc);
        CSyncMLEmtStatus* st = StatusOf(*doc, "Alert");
        ASSERT_NE(st, nullptr);
        if (withMeta) {
            ASSERT_NE(st->m_pItem, nullptr);
            // With a Meta, the Alert status carries an item whose Data repeats the anchors: an
            // empty Last and the phone's Next 6.
            EXPECT_NE(r.reply.find("<Item><Data><Anchor xmlns=\"syncml:metinf\"><Last></Last><Next>6</Next></Anchor>"
                                   "</Data></Item>"),
                      std::string::npos)
                << r.reply;
        } else {
            EXPECT_EQ(st->m_pItem, nullptr) << r.reply;
        }
    }
}

TEST(InitialPackage, CredentialsGive212ForThisAndLaterHeaders) {
    Prepared p;
    Package pkg;
    pkg.cred = true;
    const Parsed r = ParseInit(p.agent, pkg);
    ASSERT_EQ(r.result, 1);
    // A header with Cred gets status 212. The code is also kept in m_nAuthStatus, so it outlasts
    // this message.
    EXPECT_EQ(StatusFor(r.reply, "SyncHdr"), 212);
    EXPECT_EQ(p.agent.m_nAuthStatus, 212);
}

TEST(InitialPackage, PhoneMessageSizeTakenAndRepeatedUnlessTheHostFixedIt) {
    {
        Prepared p;
        Package pkg;
        pkg.maxMsgSize = "8000";
        const Parsed r = ParseInit(p.agent, pkg);
        ASSERT_EQ(r.result, 1);
        // The phone's announced size is taken and repeated in the reply's header Meta.
        EXPECT_EQ(p.agent.m_nMaxMsgSize, 8000);
        EXPECT_NE(r.reply.find("<MaxMsgSize xmlns=\"syncml:metinf\">8000</MaxMsgSize>"), std::string::npos);
    }
    {
        Prepared p;
        // A size set by the host through the base class wins: the phone's 8000 is ignored, and the
        // reply carries no MaxMsgSize.
        static_cast<CSyncMLAgent&>(p.agent).SetMaxMsgSize(20000);
        Package pkg;
        pkg.maxMsgSize = "8000";
        const Parsed r = ParseInit(p.agent, pkg);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(p.agent.m_nMaxMsgSize, 20000);
        EXPECT_EQ(r.reply.find("MaxMsgSize"), std::string::npos);
    }
    {
        // An absurd announcement is taken at 16 MiB, not allocated as it stands.
        Prepared p;
        Package pkg;
        pkg.maxMsgSize = "2000000000";
        ASSERT_EQ(ParseInit(p.agent, pkg).result, 1);
        // An announcement of 2000000000 gives 16777216.
        EXPECT_EQ(p.agent.m_nMaxMsgSize, 16 * 1024 * 1024);
    }
}

TEST(InitialPackage, PhoneObjectSize) {
    struct Case {
        std::string announced;
        int expected;
    };
    // 4000 is taken as it stands. 20000 is larger than the 16384 message size and gives 10922,
    // which is below it. 0 and -5 are not taken, so the -2 marker remains.
    for (const Case& c : {Case{"4000", 4000}, Case{"20000", 10922}, Case{"0", -2}, Case{"-5", -2}}) {
        Prepared p;
        // The message size is fixed at 16384, so the expected limit for an oversized object is the
        // same in every case.
        p.agent.m_nMaxMsgSize = 16384;
        p.agent.m_nMaxObjSize = -2;  // marks "not taken"
        Package pkg;
        pkg.maxObjSize = c.announced;
        ASSERT_EQ(ParseInit(p.agent, pkg).result, 1);
        EXPECT_EQ(p.agent.m_nMaxObjSize, c.expected) << c.announced;
    }
}

TEST(InitialPackage, OnlyTheLastGetIsAnswered) {
    Prepared p;
    Package pkg;
    pkg.gets = 2;
    const Parsed r = ParseInit(p.agent, pkg);
    ASSERT_EQ(r.result, 1);
    auto doc = ParseSent(r.reply);
    ASSERT_TRUE(doc);
    CSyncMLEmtStatus* st = StatusOf(*doc, "Get");
    ASSERT_NE(st, nullptr);
    // With Gets 4 and 5 in the package, the single Get status refers to 5.
    EXPECT_EQ(Text(st->m_pCmdRef.get()), "5");
    int gets = 0;
    for (const std::string& s : Shape(r.reply)) gets += s == "Status:Get" ? 1 : 0;
    EXPECT_EQ(gets, 1);
}

TEST(InitialPackage, UnusableAlertCodeOrInputFails) {
    // Codes below 200, above 223, zero, negative or non-numeric each fail the parse. The check
    // that follows shows the failure comes before the store is emptied.
    for (const char* data : {"199", "224", "0", "abc", "-200"}) {
        Prepared p;
        Package pkg;
        pkg.alertData = data;
        EXPECT_EQ(ParseInit(p.agent, pkg).result, 0) << data;
        EXPECT_EQ(p.agent.m_dbPB.GetItemCount(), 2) << data;  // nothing emptied
    }
    Prepared p;
    CSyncMLEmtSyncML reply;
    // Three inputs fail: a body without a header, a header without a body, and a null buffer of
    // length 0.
    std::string junk = "<SyncML><SyncBody></SyncBody></SyncML>";
    EXPECT_EQ(p.agent.ParseInitialMsg(reinterpret_cast<unsigned char*>(junk.data()), static_cast<int>(junk.size()),
                                      reply),
              0);
    std::string noBody = "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr></SyncML>";
    EXPECT_EQ(p.agent.ParseInitialMsg(reinterpret_cast<unsigned char*>(noBody.data()),
                                      static_cast<int>(noBody.size()), reply),
              0);
    EXPECT_EQ(p.agent.ParseInitialMsg(nullptr, 0, reply), 0);
}

}  // namespace
