// Why a session failed, in words: GetLastErrorText names the first failure of
// the last session (the transport, the phone's bytes with the offset where
// decoding stopped, an abort, credentials, a change that never fits), and is
// empty after a session that succeeded.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "phone_sim.h"
#include "support/temp_home.h"
#include "syncml/agent_profiles.h"

namespace {

using syncml::sim::SimulatedPhone;

struct Case {
    const char* name;
    std::function<void(SimulatedPhone&, CSyncMLAgent_Recipient&)> setUp;
    const char* expected;  // a part of the text; "" for a session that succeeds
};

std::string Card(const std::string& name, std::size_t pad = 0) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\nNOTE:" + std::string(pad, 'x') + "\r\nEND:VCARD\r\n";
}

class FailureText : public testing::TestWithParam<Case> {};

TEST_P(FailureText, NamesTheFirstFailureOfTheSession) {
    const Case& c = GetParam();
    syncml::test::TempHome home;
    SimulatedPhone phone;
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add(Card("Phone One"));
    CGenericDS_SyncML_Agent agent;
    SSyncMLCallBack cb = phone.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    // A first (slow) session pairs both sides; the case's fault hits the second.
    phone.BeginPhoneSession("./contacts");
    ASSERT_EQ(agent.SyncWritePB(), 1);
    contacts.Add(Card("Phone Two"));
    agent.m_dbPB.AddItem(CxString(Card("PC One")));
    c.setUp(phone, agent);
    phone.BeginPhoneSession("./contacts");

    const int result = agent.SyncWritePB();
    const std::string text = agent.GetLastErrorText();
    if (*c.expected == 0) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(text, "");
        return;
    }
    EXPECT_EQ(result, 0);
    EXPECT_NE(text.find(c.expected), std::string::npos) << "text: " << text;
}

const Case kCases[] = {
    {"success", [](SimulatedPhone&, CSyncMLAgent_Recipient&) {}, ""},
    {"dropped_link", [](SimulatedPhone& p, CSyncMLAgent_Recipient&) { p.Faults().dropAtTransfer = 3; },
     "no message arrived"},
    {"silent_phone", [](SimulatedPhone& p, CSyncMLAgent_Recipient&) { p.Faults().silentFromReceive = 2; },
     "no message arrived"},
    // The default garbage is a WBXML header (five bytes) and a switch to code
    // page 0xff, which does not exist: decoding stops after it.
    {"garbage", [](SimulatedPhone& p, CSyncMLAgent_Recipient&) { p.Faults().garbageAtMessage = 2; },
     "the phone's message: WBXML document: malformed input at byte 6"},
    // XML text cut inside the body: where the message stops being SyncML.
    {"cut_xml",
     [](SimulatedPhone& p, CSyncMLAgent_Recipient& a) {
         a.SetXMLCodec();
         p.Config().codec = syncml::sim::Codec::Xml;
         p.Faults().garbageAtMessage = 2;
         p.Faults().garbage = "<SyncML><SyncHdr><MsgID>2</MsgID></SyncHdr><SyncBody><Alert><CmdID>1</CmdID>";
     },
     "the peer's message: an element not closed: <SyncBody: the phone's message is not usable SyncML at byte 43"},
    {"aborted", [](SimulatedPhone& p, CSyncMLAgent_Recipient&) { p.Faults().abortFromPoll = 1; }, "stopped by the host"},
    {"wrong_password",
     [](SimulatedPhone& p, CSyncMLAgent_Recipient& a) {
         a.SetAuthentication("guest", "right", CSyncMLAgent::SYNCML_AUTH_BASIC);
         p.Config().user = "guest";
         p.Config().password = "wrong";
     },
     "credentials were refused"},
    {"never_fits",
     [](SimulatedPhone& p, CSyncMLAgent_Recipient& a) {
         // Objects are not cut below the size the host fixed, so this one never fits.
         p.Config().maxMsgSize = 1200;
         a.SetMaxObjSize(100000);
         a.m_dbPB.AddItem(CxString(Card("Too big", 4000)));
     },
     "does not fit into any message"},
};

INSTANTIATE_TEST_SUITE_P(Sessions, FailureText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FailureTextOfStore, NoStoreSelectedIsNamed) {
    CSyncMLAgent_Recipient agent;
    EXPECT_EQ(agent.Sync(), 0);
    EXPECT_STREQ(agent.GetLastErrorText(), "no store selected");
}

}  // namespace
