// The phone's first message: slow-sync decision, status codes, the PC's sync
// Alert, the echoed anchors and credentials.
#include <string>

#include <gtest/gtest.h>

#include "recipient_support.h"
#include "support/temp_home.h"

using namespace syncml::test;

namespace {

// The store is seeded under anchor "500", and the agent's last anchor is also "500", so a phone
// whose Last anchor is 500 matches it.
class Initial : public ::testing::Test {
protected:
    TempHome home;
    RecipientAgent agent;
    CSyncMLEmtSyncML reply;

    void SetUp() override {
        agent.m_pCurDB = &agent.m_dbPB;
        Seed(agent.m_dbPB, {{"k1", "one"}, {"k2", "two"}}, "500");
        agent.m_strLastAnchor = "500";
    }
    // ParseInitialMsg takes a writable byte buffer, so the text is copied first; the copy lives
    // only for the call.
    int Parse(const std::string& text) {
        std::string copy = text;
        return agent.ParseInitialMsg(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()), reply);
    }
    // Returns the first Status whose Cmd equals cmd, or nullptr when there is none or the reply
    // has no body.
    CSyncMLEmtStatus* StatusOf(const char* cmd) {
        CSyncMLEmtSyncBody* body = reply.GetSyncBody();
        for (int i = 0; body && i < body->GetCmdCount(); ++i) {
            if (std::string(body->GetCmd(i)->m_pTag) != "Status") continue;
            auto* st = static_cast<CSyncMLEmtStatus*>(body->GetCmd(i));
            if (Text(st->m_pCmd.get()) == cmd) return st;
        }
        return nullptr;
    }
};

// One case holds the phone's Last anchor, whether the agent already wants a slow sync, the code
// expected in the Alert Status, the code of the PC's own Alert, and the number of items left in
// the store.
struct AnchorCase {
    const char* name;
    const char* phoneLast;
    bool slow;
    int status;
    int alert;
    std::size_t itemsLeft;
};

class InitialAnchors : public Initial, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(InitialAnchors, DecideBetweenTwoWayAndSlowSync) {
    const AnchorCase& c = GetParam();
    agent.m_bSlowSync = c.slow;
    ASSERT_EQ(Parse(PhoneMessage(1, SyncAlert(3, 200, c.phoneLast, "900"), true)), 1);
    ASSERT_TRUE(StatusOf("Alert"));
    EXPECT_EQ(StatusOf("Alert")->GetDataInt(), c.status);
    EXPECT_EQ(Text(StatusOf("Alert")->m_pCmdRef.get()), "3");
    CSyncMLEmtAlert* own = OwnAlert(reply);
    ASSERT_TRUE(own && own->GetItem() && own->GetItem()->m_pMeta);
    EXPECT_EQ(Text(own->m_pData.get()), std::to_string(c.alert));
    const std::string last = own->GetItem()->m_pMeta->GetAnchorLast();
    // Only when the PC asks for a slow sync is its own Last anchor checked against
    // Make_Anchor(true).
    if (c.alert == 201) {
        EXPECT_EQ(last, agent.Make_Anchor(true));
    }
    EXPECT_STREQ(own->GetItem()->m_pTarget->GetLocURI(), "./contacts");
    EXPECT_STREQ(own->GetItem()->m_pSource->GetLocURI(), "./pcdb");
    EXPECT_EQ(Contents(agent.m_dbPB).size(), c.itemsLeft);
    EXPECT_EQ(agent.m_strPeerNextAnchor, "900");
    EXPECT_EQ(agent.m_nAlertCode, 200);
    EXPECT_EQ(agent.m_nPeerFreeMem, 5000);
    EXPECT_EQ(agent.m_nPeerFreeID, 40);
    EXPECT_FALSE(reply.GetSyncBody()->m_bFinal);
}

// Last 500 equals the stored 500, giving 200 with a two-way Alert 200 and the store kept. 499
// differs, giving 508 with a slow Alert 201 and the store emptied. A matching anchor with
// m_bSlowSync already set also gives 508 and 201.
INSTANTIATE_TEST_SUITE_P(Cases, InitialAnchors,
                         ::testing::Values(AnchorCase{"SameAnchor", "500", false, 200, 200, 2},
                                           AnchorCase{"OtherAnchor", "499", false, 508, 201, 0},
                                           AnchorCase{"NoStoreFile", "500", true, 508, 201, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Alert Status's Data holds the phone's Anchor and Mem elements as they stood inside its Meta,
// without the Meta element around them.
TEST_F(Initial, AlertStatusEchoesThePhonesAnchorWithoutTheMetaWrapper) {
    ASSERT_EQ(Parse(PhoneMessage(1, SyncAlert(3, 200, "500", "900"), true)), 1);
    CSyncMLEmtStatus* st = StatusOf("Alert");
    ASSERT_TRUE(st && st->m_pItem && st->m_pItem->m_pData);
    EXPECT_EQ(Text(st->m_pItem->m_pData.get()),
              "<Anchor xmlns=\"syncml:metinf\"><Last>500</Last><Next>900</Next></Anchor>"
              "<Mem xmlns=\"syncml:metinf\"><FreeMem>5000</FreeMem><FreeID>40</FreeID></Mem>");
    EXPECT_EQ(Text(st->m_pTargetRef.get()), "./pcdb");
    EXPECT_EQ(Text(st->m_pSourceRef.get()), "./contacts");
}

TEST_F(Initial, CredentialsMakeTheHeaderStatus212ForTheWholeSession) {
    // The fifth PhoneMessage argument adds credentials. The header Status becomes 212,
    // m_nAuthStatus keeps it, and a later reply header reuses 212.
    ASSERT_EQ(Parse(PhoneMessage(1, SyncAlert(3, 200, "500", "900"), true, 0, true)), 1);
    EXPECT_EQ(StatusOf("SyncHdr")->GetDataInt(), 212);
    EXPECT_EQ(agent.m_nAuthStatus, 212);
    CSyncMLEmtSyncBody later;
    agent.MakeReplyHeader(&later, true);
    EXPECT_EQ(static_cast<CSyncMLEmtStatus*>(later.GetCmd(0))->GetDataInt(), 212);
}

// Ids are numbered 1 for the SyncHdr Status, 2 for the Alert Status and 3 for the PC's Alert,
// which leaves the counter at 4.
TEST_F(Initial, IdsStartAtOneAndThePcsAlertAwaitsItsStatus) {
    ASSERT_EQ(Parse(PhoneMessage(1, SyncAlert(3, 200, "500", "900"), true)), 1);
    EXPECT_EQ(Text(StatusOf("SyncHdr")->m_pCmdID.get()), "1");
    EXPECT_EQ(Text(StatusOf("Alert")->m_pCmdID.get()), "2");
    EXPECT_EQ(Text(OwnAlert(reply)->m_pCmdID.get()), "3");
    EXPECT_EQ(agent.m_nCmdID, 4);
    EXPECT_EQ(agent.m_statusWait.GetCount(), 2);  // SyncHdr and Alert
}

// With no phone Alert there is no Alert Status, but the PC still sends a two-way Alert 200 and the
// store is untouched.
TEST_F(Initial, MessageWithoutAlertStillCarriesThePcsAlert) {
    ASSERT_EQ(Parse(PhoneMessage(1, "", true)), 1);
    EXPECT_EQ(StatusOf("Alert"), nullptr);
    ASSERT_TRUE(OwnAlert(reply));
    EXPECT_EQ(Text(OwnAlert(reply)->m_pData.get()), "200");
    EXPECT_EQ(Contents(agent.m_dbPB).size(), 2u);
}

// On the first message the recipient's fixed 2000 does not replace the phone's announced 9000.
TEST_F(Initial, HostFixedSizeDoesNotReplaceThePhonesHere) {
    agent.SetMaxMsgSize(2000);
    ASSERT_EQ(Parse(PhoneMessage(1, SyncAlert(3, 200, "500", "900"), true, 9000)), 1);
    EXPECT_EQ(agent.m_nMaxMsgSize, 9000);
}

struct BadInitial {
    const char* name;
    std::string text;
    int alertCode;
};

class InitialRefuses : public Initial, public ::testing::WithParamInterface<BadInitial> {};

// m_nAlertCode is preset to 77 to show how far parsing got. A refused alert code or a missing code
// leave 0, while a missing header, body or MsgID leave 77. The store keeps both items in every
// case.
TEST_P(InitialRefuses, UnusableMessages) {
    agent.m_nAlertCode = 77;
    EXPECT_EQ(Parse(GetParam().text), 0);
    EXPECT_EQ(agent.m_nAlertCode, GetParam().alertCode);
    EXPECT_EQ(Contents(agent.m_dbPB).size(), 2u);
}

// Codes 199 and 224 are refused, as is an Alert with no code, a message without a header, one
// without a body, and a header without a MsgID.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitialRefuses,
    ::testing::Values(BadInitial{"Code199", PhoneMessage(1, SyncAlert(3, 199, "1", "2"), true), 0},
                      BadInitial{"Code224", PhoneMessage(1, SyncAlert(3, 224, "1", "2"), true), 0},
                      BadInitial{"NoCode", PhoneMessage(1, "<Alert><CmdID>1</CmdID></Alert>", true), 0},
                      BadInitial{"NoHeader", "<SyncML><SyncBody></SyncBody></SyncML>", 77},
                      BadInitial{"NoBody", "<SyncML>" + PhoneHeader(1) + "</SyncML>", 77},
                      BadInitial{"NoMsgID", "<SyncML><SyncHdr><VerDTD>1.1</VerDTD></SyncHdr><SyncBody></SyncBody></SyncML>",
                                 77}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
