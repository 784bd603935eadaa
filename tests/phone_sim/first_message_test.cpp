// The phone's opening messages: its first message when it opens the session, its
// initialisation package when the PC opens it, and both read back by the agent's transport.
#include <string>

#include <gtest/gtest.h>

#include "pc_script.h"
#include "platform/base64.h"
#include "support/temp_home.h"
#include "syncml/agent.h"
#include "syncml/elements.h"

namespace syncml::sim::test {
namespace {

// The exact text of a first message with default settings: version 1.1, SessionID and MsgID 1, and
// an Alert 201 because the datastore has no last anchor. The Alert carries only a Next anchor,
// 1000. With one argument to BeginPhoneSession, the Target and Source LocURIs are both
// "./contacts".
TEST(PhoneFirstMessage, XmlTextOfAFirstSlowSync) {
    PhoneConfig config;
    config.codec = Codec::Xml;
    SimulatedPhone phone(config);
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ScriptedPc pc(phone);
    XmlDocument doc;
    ASSERT_TRUE(pc.Take(doc));
    EXPECT_EQ(pc.lastWire,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr>"
              "<VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID><MsgID>1</MsgID>"
              "<Target><LocURI>PC Suite</LocURI></Target><Source><LocURI>IMEI:350000000000001</LocURI></Source>"
              "<Meta><MaxMsgSize xmlns=\"syncml:metinf\">16384</MaxMsgSize></Meta></SyncHdr><SyncBody>"
              "<Alert><CmdID>1</CmdID><Data>201</Data><Item><Target><LocURI>./contacts</LocURI></Target>"
              "<Source><LocURI>./contacts</LocURI></Source><Meta><Anchor xmlns=\"syncml:metinf\"><Next>1000</Next>"
              "</Anchor></Meta></Item></Alert><Final/></SyncBody></SyncML>");
    // Nothing more to hand over until the PC answers.
    EXPECT_FALSE(pc.Take(doc));
}

// One row of the table: the phone's settings and the alert code its first message must carry.
struct FirstMessageCase {
    Codec codec;
    int version;
    bool withAnchor;   // the phone synced before
    bool forceSlow;
    bool credentials;
    int alertCode;
};

class PhoneFirstMessageCases : public ::testing::TestWithParam<FirstMessageCase> {};

TEST_P(PhoneFirstMessageCases, HeaderAlertAnchorsAndCredentials) {
    const FirstMessageCase& c = GetParam();
    PhoneConfig config;
    config.codec = c.codec;
    config.version = c.version;
    config.forceSlowSync = c.forceSlow;
    // maxObjSize shows up as MaxObjSize in the Alert's Meta, while MaxMsgSize stays at 16384.
    config.maxObjSize = 65536;
    if (c.credentials) {
        config.user = "guest";
        config.password = "s3cret";
    }
    SimulatedPhone phone(config);
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    if (c.withAnchor) ds.lastAnchor = "41";
    // The second argument becomes the Alert's target LocURI ("contacts"), and the first stays its
    // source.
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts", "contacts"));
    ScriptedPc pc(phone);
    XmlDocument doc;
    ASSERT_TRUE(pc.Take(doc));
    if (c.codec == Codec::Wbxml) {
        // The first byte of a WBXML document is its WBXML version number.
        EXPECT_EQ(pc.lastWire[0], '\x02');
    }

    const XmlNode& root = doc.root;
    // Version 12 gives "1.2" and any other value gives "1.1". The table uses only 11 and 12.
    const std::string v = c.version == 12 ? "1.2" : "1.1";
    EXPECT_EQ(root.TextAt("SyncHdr/VerDTD"), v);
    EXPECT_EQ(root.TextAt("SyncHdr/VerProto"), "SyncML/" + v);
    EXPECT_EQ(root.TextAt("SyncHdr/MsgID"), "1");
    EXPECT_EQ(root.TextAt("SyncHdr/Target/LocURI"), "PC Suite");
    EXPECT_EQ(root.TextAt("SyncHdr/Source/LocURI"), kPhoneId);
    EXPECT_EQ(root.TextAt("SyncHdr/Meta/MaxMsgSize"), "16384");
    if (c.credentials) {
        EXPECT_EQ(root.TextAt("SyncHdr/Cred/Meta/Type"), "syncml:auth-basic");
        // Basic credentials are "user:password" in base64.
        EXPECT_EQ(root.TextAt("SyncHdr/Cred/Data"), platform::Base64Encode(std::string("guest:s3cret")));
    } else {
        EXPECT_FALSE(root.Has("SyncHdr/Cred"));
    }
    const XmlNode* alert = root.Find("SyncBody/Alert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->NumberAt("Data", 0), c.alertCode);
    EXPECT_EQ(alert->TextAt("Item/Target/LocURI"), "contacts");
    EXPECT_EQ(alert->TextAt("Item/Source/LocURI"), "./contacts");
    // A phone that never synced sends no Last anchor, so the expected text is empty.
    EXPECT_EQ(alert->TextAt("Item/Meta/Anchor/Last"), c.withAnchor ? "41" : "");
    EXPECT_EQ(alert->TextAt("Item/Meta/Anchor/Next"), "1000");
    EXPECT_EQ(alert->TextAt("Item/Meta/MaxObjSize"), "65536");
    EXPECT_TRUE(root.Has("SyncBody/Final"));
    EXPECT_EQ(phone.Log().MessagesFromPhone(), 1);
    // The log counts exactly the bytes that went on the wire.
    EXPECT_EQ(phone.Log().BytesFromPhone(), pc.lastWire.size());
}

// The alert code follows from the rows. Row 1 has no anchor, so 201. Row 2 has an anchor, so 200.
// Row 3 is forced slow, so 201 despite its anchor. Row 4 has an anchor, so 200.
INSTANTIATE_TEST_SUITE_P(Table, PhoneFirstMessageCases,
                         ::testing::Values(FirstMessageCase{Codec::Xml, 11, false, false, false, 201},
                                           FirstMessageCase{Codec::Wbxml, 11, true, false, true, 200},
                                           FirstMessageCase{Codec::Wbxml, 12, true, true, false, 201},
                                           FirstMessageCase{Codec::Xml, 12, true, false, true, 200}));

struct PcOpensCase {
    Codec codec;
    int version;
};

class PhoneInitPackage : public ::testing::TestWithParam<PcOpensCase> {};

TEST_P(PhoneInitPackage, AnswersAlert206WithDeviceInfoGetAndSyncAlert) {
    PhoneConfig config;
    config.codec = GetParam().codec;
    config.version = GetParam().version;
    config.maxObjSize = 8192;
    config.user = "u";
    config.password = "p";
    SimulatedPhone phone(config);
    Datastore& ds = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    ds.lastAnchor = "99";
    // In a PC-opened session the phone waits for the PC's message first, so Give comes before Take
    // here.
    phone.BeginPcSession();
    ScriptedPc pc(phone);
    // The PC's Alert 206 names the phone's datastore as target and "PCContacts" as its own source.
    // The phone's own Alert must use "PCContacts" as its target.
    ASSERT_TRUE(pc.Give(PcMessage(0, PcAlert(1, 206, "./contacts", "PCContacts"), true)));
    XmlDocument doc;
    ASSERT_TRUE(pc.Take(doc));

    const XmlNode& root = doc.root;
    // The device-information URI follows the version: "./devinf12" for 12, "./devinf11" otherwise.
    const std::string devinfUri = config.version == 12 ? "./devinf12" : "./devinf11";
    EXPECT_EQ(root.TextAt("SyncHdr/SessionID"), "7");  // the PC's session
    EXPECT_EQ(root.TextAt("SyncHdr/MsgID"), "1");
    EXPECT_EQ(root.TextAt("SyncHdr/Target/LocURI"), "PC Suite");
    EXPECT_EQ(root.TextAt("SyncHdr/Cred/Data"), platform::Base64Encode(std::string("u:p")));
    EXPECT_EQ(StatusList(doc), (std::vector<std::string>{"SyncHdr:0:200", "Alert:1:200"}));
    const XmlNode* put = root.Find("SyncBody/Put");
    ASSERT_NE(put, nullptr);
    EXPECT_EQ(put->TextAt("Item/Source/LocURI"), devinfUri);
    EXPECT_EQ(put->TextAt("Item/Data/DevInf/DevID"), kPhoneId);
    EXPECT_EQ(put->TextAt("Item/Data/DevInf/DataStore/SourceRef"), "./contacts");
    EXPECT_TRUE(put->Has("Item/Data/DevInf/SupportNumberOfChanges"));
    EXPECT_EQ(root.TextAt("SyncBody/Get/Item/Target/LocURI"), devinfUri);
    const XmlNode* alert = root.Find("SyncBody/Alert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->NumberAt("Data", 0), 200);
    EXPECT_EQ(alert->TextAt("Item/Target/LocURI"), "PCContacts");
    EXPECT_EQ(alert->TextAt("Item/Source/LocURI"), "./contacts");
    // The stored anchor "99" goes out as Last, and this Alert is 200 rather than 201.
    EXPECT_EQ(alert->TextAt("Item/Meta/Anchor/Last"), "99");
    EXPECT_EQ(alert->TextAt("Item/Meta/Anchor/Next"), "1000");
    EXPECT_EQ(alert->TextAt("Item/Meta/MaxObjSize"), "8192");
    EXPECT_TRUE(root.Has("SyncBody/Final"));
    // CmdIDs run from 1 in the phone's message.
    std::vector<std::string> ids;
    for (const XmlNode& cmd : root.Child("SyncBody")->children)
        if (cmd.name != "Final") ids.push_back(cmd.TextAt("CmdID"));
    // Five commands: two Statuses, Put, Get and Alert.
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

INSTANTIATE_TEST_SUITE_P(Table, PhoneInitPackage,
                         ::testing::Values(PcOpensCase{Codec::Xml, 11}, PcOpensCase{Codec::Wbxml, 11},
                                           PcOpensCase{Codec::Wbxml, 12}));

TEST(PhoneInitPackageRefusal, UnknownDatastoreIsAnswered404AndTheSessionEnds) {
    SimulatedPhone phone;
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    phone.BeginPcSession();
    ScriptedPc pc(phone);
    // "./calendar" is not a datastore of the phone, so it answers 404, sends no device information
    // and logs a problem.
    ASSERT_TRUE(pc.Give(PcMessage(0, PcAlert(1, 206, "./calendar", "./calendar"), true)));
    XmlDocument doc;
    ASSERT_TRUE(pc.Take(doc));
    EXPECT_EQ(StatusList(doc), (std::vector<std::string>{"SyncHdr:0:200", "Alert:1:404"}));
    EXPECT_FALSE(doc.root.Has("SyncBody/Put"));
    EXPECT_FALSE(phone.Log().problems.empty());
    // After the PC's empty final message the phone hands over nothing more, and the session counts
    // as not complete.
    ASSERT_TRUE(pc.Give(PcMessage(1, "", true)));
    EXPECT_FALSE(pc.Take(doc));
    EXPECT_FALSE(phone.SessionComplete());
}

// The agent's own transport reads what the phone sends: WBXML decoded, device information
// taken out, the text readable by the document model.
class TransportAgent : public CSyncMLAgent {
public:
    using CSyncMLAgent::_PrepareRevBuf;
    using CSyncMLAgent::m_bNoNumberOfChanges;
    using CSyncMLAgent::m_strDevInf;
};

class PhoneWithAgentTransport : public ::testing::TestWithParam<Codec> {};

// The PC's opening goes through the agent's WriteMsg to the phone's send callback. The reply is
// read back through _PrepareRevBuf, which supplies the buffer and its length, and then ReadMsg.
TEST_P(PhoneWithAgentTransport, AgentReadsThePhonesMessages) {
    syncml::test::TempHome home;
    PhoneConfig config;
    config.codec = GetParam();
    SimulatedPhone phone(config);
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    phone.BeginPcSession();
    TransportAgent agent;
    // The agent is switched to the XML codec before the callbacks are set and any message flows,
    // so both sides use the same codec.
    if (config.codec == Codec::Xml) agent.SetXMLCodec();
    SSyncMLCallBack cb = phone.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    std::string first = PcMessage(0, PcAlert(1, 206), true);
    ASSERT_EQ(agent.WriteMsg(reinterpret_cast<unsigned char*>(first.data()), static_cast<int>(first.size())), 1);
    int len = 0;
    unsigned char* buf = agent._PrepareRevBuf(len);
    ASSERT_NE(buf, nullptr);
    ASSERT_EQ(agent.ReadMsg(buf, len), 1);
    const std::string text(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
    if (config.codec == Codec::Wbxml) {
        // The transport takes the device information out of WBXML messages.
        EXPECT_NE(agent.m_strDevInf.find(kPhoneId), std::string::npos);
        // The phone's device information declares SupportNumberOfChanges (see the init-package
        // test), so this flag stays false.
        EXPECT_FALSE(agent.m_bNoNumberOfChanges);
        EXPECT_NE(text.find("DEVICE_INFO"), std::string::npos);
    }
    CSyncMLEmtSyncML doc;
    // Whatever the codec, the text handed back parses as a whole message with a header and a final
    // body.
    ASSERT_TRUE(doc.Parse(buf, len));
    ASSERT_NE(doc.GetSyncHdr(), nullptr);
    ASSERT_NE(doc.GetSyncBody(), nullptr);
    EXPECT_STREQ(doc.GetSyncHdr()->GetMsgID(), "1");
    EXPECT_TRUE(doc.GetSyncBody()->m_bFinal);
    EXPECT_EQ(doc.GetSyncBody()->GetCmdCount(), 5);  // two statuses, Put, Get, Alert
    ASSERT_NE(doc.GetSyncBody()->GetFirstAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Codecs, PhoneWithAgentTransport, ::testing::Values(Codec::Xml, Codec::Wbxml),
                         [](const auto& info) { return info.param == Codec::Xml ? "Xml" : "Wbxml"; });

}  // namespace
}  // namespace syncml::sim::test
