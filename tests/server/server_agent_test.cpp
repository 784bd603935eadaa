// The server agents outside a session: settings, declaration and device
// information, building and pushing the notification (content types, the
// sync-item demand, refusals), AssignSan, copies and the message agent 1.1's
// first message without addresses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "san_test_support.h"
#include "server_agent_support.h"
#include "support/fake_host.h"
#include "support/temp_home.h"

using namespace syncml::test;

namespace {

// Both push tests compare the content type the agent hands to the host's send callback against
// this exact string.
constexpr const char* kNotification = "application/vnd.syncml.ds.notification";
// GetDeviceInfo must return this whole text whenever it succeeds, whatever server database, target
// database or content type the agent holds, so every successful case below compares against the
// one constant.
constexpr const char* kServerDevInfText =
    "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.2</VerDTD><Man>Zarvik</Man><Mod>2.0</Mod><FwV>20070614</FwV>"
    "<SwV>20070614</SwV><HwV>20070614</HwV><DevID>RA Davod</DevID><DevTyp>server</DevTyp><UTC/>"
    "<SupportLargeObjs/><SupportNumberOfChanges/><DataStore><SourceRef>./Calendar</SourceRef>"
    "<MaxGUIDSize>6</MaxGUIDSize><Rx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Rx-Pref>"
    "<Tx-Pref><CTType>text/x-vcalendar</CTType><VerCT>1.0</VerCT></Tx-Pref><CTCap><CTType>text/x-vcalendar"
    "</CTType><VerCT>1.0</VerCT><FieldLevel/></CTCap><SyncCap><SyncType>1</SyncType><SyncType>2</SyncType>"
    "<SyncType>7</SyncType><SyncType>6</SyncType></SyncCap></DataStore></DevInf>";

// Builds the agent's notification; empty when EncodeSAN refuses (and then
// checks that it left the outputs null and 0).
template <class Agent>
Bytes Encoded(Agent& agent) {
    // A non-null sentinel pointer and -1 mean that a refusal which left either output untouched
    // fails the two expectations below instead of passing by chance.
    unsigned char* p = reinterpret_cast<unsigned char*>(1);
    int n = -1;
    if (!agent.EncodeSAN(p, n)) {
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(n, 0);
        return {};
    }
    // On success the caller owns the buffer. unique_ptr<unsigned char[]> releases it with delete[]
    // once the bytes are in the returned vector.
    const std::unique_ptr<unsigned char[]> owned(p);
    return Bytes(p, p + n);
}

// Each TYPED_TEST below runs once for CDS_Server_Agent and once for CNokia_Message_Agent, so both
// agents must meet every expectation.
template <class Agent>
class ServerAgents : public testing::Test {};
using AgentTypes = testing::Types<CDS_Server_Agent, CNokia_Message_Agent>;
TYPED_TEST_SUITE(ServerAgents, AgentTypes);

TYPED_TEST(ServerAgents, SpeakSyncML12) {
    OpenedServer<TypeParam> agent;
    EXPECT_EQ(agent.m_strVerDTD, "1.2");
    EXPECT_EQ(agent.m_strVerProto, "SyncML/1.2");
    EXPECT_EQ(agent.m_nWBXMLLang, 22);
    EXPECT_EQ(agent.m_nWBXMLVersion, 2);
    // A fresh agent's notification package starts at version 0 with no sync item; GetSyncType
    // returns -1 for the missing item 0.
    EXPECT_EQ(agent.GetSAN()->GetVersion(), 0);
    EXPECT_EQ(agent.GetSAN()->GetSyncType(0), -1);

    CSyncMLEmtSyncML doc;
    agent.DeclareSyncML(doc);
    int n = 0;
    const char* xml = doc.MakeXML(n);
    ASSERT_NE(xml, nullptr);
    const std::string text(xml);
    const std::string head =
        "<?xml version=\"1.0\"?><!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.2//EN\" "
        "\"http://www.openmobilealliance.org/tech/DTD/OMA-TS-SyncML_RepPro_DTD-V1_2.dtd\">"
        "<SyncML xmlns=\"syncml:SYNCML1.2\">";
    // Only the first head.size() characters are compared, so whatever follows the SyncML opening
    // tag may vary.
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
}

TYPED_TEST(ServerAgents, DeviceInformationIsTheFixedServerDocument) {
    struct Case {
        const char* serverDb;
        const char* targetDb;
        const char* type;
        int result;
    } cases[] = {
        {"./pcdb", "", "text/x-vcard", 1},
        {"", "./phone", "text/plain", 1},
        {"", "", "text/x-vcard", 0},
        {"./pcdb", "", "", 0},  // the fixed text would not use it, yet it is demanded
    };
    // Success needs a non-empty content type and at least one of the two database names: server
    // alone or target alone passes, neither fails, and an empty type fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.serverDb) + "|" + c.targetDb + "|" + c.type);
        OpenedServer<TypeParam> agent;
        agent.m_strServerDB = c.serverDb;
        agent.m_strTargetDB = c.targetDb;
        agent.m_strCTType = c.type;
        // "stale" shows that a failing call clears the text to "" rather than leaving it. The type
        // is filled with the WBXML devinf type even on failure.
        CxString devInf = "stale";
        CxString type;
        EXPECT_EQ(agent.GetDeviceInfo(devInf, type), c.result);
        EXPECT_EQ(type, "application/vnd.syncml-devinf+wbxml");
        EXPECT_EQ(devInf, c.result ? kServerDevInfText : "");
    }
}

TYPED_TEST(ServerAgents, NotificationNeedsASyncAndGetsVersion12WhenNoneWasSet) {
    // Empty and upper-case types are included to show that the encoded notification does not
    // depend on m_strCTType.
    for (const char* type : {"", "text/x-vcard", "TEXT/X-VCALENDAR", "text/plain", "text/x-vMessage"}) {
        SCOPED_TRACE(type);
        OpenedServer<TypeParam> agent;
        agent.m_strCTType = type;
        CSAN_Encoder* san = agent.GetSAN();
        ASSERT_TRUE(san->SetServerURI("S"));
        san->SetServerInitiator();
        san->SetSessionID(1);
        EXPECT_TRUE(Encoded(agent).empty());  // no sync item: refused by either rule
        // The refused encode still stamps version 12 into the package, because the host set none.
        EXPECT_EQ(san->GetVersion(), 12);

        // The first CreateSyncItem returns index 0. With the same arguments as ExamplePackage's
        // single sync, the encoding must equal that 41-byte fixture byte for byte.
        ASSERT_EQ(san->CreateSyncItem(206, 7, "./devinf11"), 0);
        EXPECT_EQ(Encoded(agent), ExamplePackage());
        EXPECT_EQ(agent.GetSAN(), san);  // the same package for the life of the agent
    }
}

TYPED_TEST(ServerAgents, AVersionSetByTheHostAndAnEmptyIdentifierAreKept) {
    TypeParam agent;
    ASSERT_TRUE(agent.GetSAN()->SetVersion(11));
    ASSERT_GE(agent.GetSAN()->CreateSyncItem(207, 6, "cal"), 0);
    const Bytes p = Encoded(agent);
    // 25 bytes precede the first sync when the identifier is empty, the sync's fixed part adds 5
    // and "cal" adds 3, giving 33.
    ASSERT_EQ(p.size(), 25u + 5u + 3u);
    EXPECT_EQ(p[16], 0x02);  // version 11: 0000 0010 11..
    EXPECT_EQ(p[17] >> 6, 3);
    EXPECT_EQ(p[23], 0);     // identifier of length 0
}

TYPED_TEST(ServerAgents, PushGoesToTheHostWithTheNotificationType) {
    TypeParam agent;
    FakeHost host;
    SSyncMLCallBack cb = host.CallBack();
    const Bytes p = ExamplePackage();
    std::vector<unsigned char> copy = p;
    // Without callbacks nothing is sent.
    EXPECT_EQ(agent.WriteSAN(copy.data(), static_cast<int>(copy.size())), 0);
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    EXPECT_EQ(agent.WriteSAN(copy.data(), static_cast<int>(copy.size())), 1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sentTypes[0], kNotification);
    EXPECT_EQ(host.sent[0], std::string(p.begin(), p.end()));
    // When the host's send result is 0, WriteSAN still hands the bytes over (sent grows to 2) but
    // returns 0.
    host.sendResult = 0;
    EXPECT_EQ(agent.WriteSAN(copy.data(), static_cast<int>(copy.size())), 0);
    EXPECT_EQ(host.sent.size(), 2u);
}

TYPED_TEST(ServerAgents, PushLargerThanTheMessageSizeNeverReachesTheHost) {
    OpenedServer<TypeParam> agent;
    FakeHost host;
    SSyncMLCallBack cb = host.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    // The limit is inclusive. At 40 the 41-byte package is refused before the host is called, and
    // at 41 it fits exactly and is sent once.
    agent.CSyncMLAgent::SetMaxMsgSize(40);  // the agent's own limit
    Bytes p = ExamplePackage();  // 41 bytes
    EXPECT_EQ(agent.WriteSAN(p.data(), static_cast<int>(p.size())), 0);
    agent.CSyncMLAgent::SetMaxMsgSize(41);
    EXPECT_EQ(agent.WriteSAN(p.data(), static_cast<int>(p.size())), 1);
    EXPECT_EQ(host.sent.size(), 1u);
}

TYPED_TEST(ServerAgents, SessionPushesFirstAndFailsWhenThePhoneNeverAnswers) {
    TempHome home;
    TypeParam agent;
    FakeHost host;
    SSyncMLCallBack cb = host.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    // Nothing to push: the session ends before anything is sent.
    EXPECT_EQ(agent.SyncWritePB(), 0);
    EXPECT_TRUE(host.sent.empty());

    agent.GetSAN()->SetServerURI("PC");
    agent.GetSAN()->CreateSyncItem(206, 7, "./contacts");
    EXPECT_EQ(agent.SyncWritePB(), 0);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sentTypes[0], kNotification);
    CSAN_Decoder pushed;
    ASSERT_EQ(pushed.DecodeData(reinterpret_cast<const unsigned char*>(host.sent[0].data()),
                                static_cast<int>(host.sent[0].size())),
              1);
    // The host left the version unset, yet the pushed bytes decode as version 12 with the one
    // sync's URI, so SyncWritePB encodes through the same path as EncodeSAN.
    EXPECT_EQ(pushed.GetVersion(), 12);
    EXPECT_STREQ(pushed.GetServerDatabaseURI(0), "./contacts");
}

TYPED_TEST(ServerAgents, CopiesCarryTheWholePackage) {
    TypeParam agent;
    SanInspector source;
    ASSERT_EQ(DecodeExact(source, TwoSyncPackage()), 1);
    CSAN_Encoder* san = agent.GetSAN();
    // The agent's own package is loaded with all of TwoSyncPackage: two syncs, vendor bytes and
    // digest.
    ASSERT_EQ(DecodeExact(*san, TwoSyncPackage()), 1);

    TypeParam copy(agent);
    // Copy construction gives the copy its own package object. Both the copy and the assigned
    // agent must re-encode to the same 60 bytes.
    EXPECT_NE(copy.GetSAN(), san);
    EXPECT_EQ(Encode(*copy.GetSAN()), TwoSyncPackage());
    TypeParam assigned;
    assigned = agent;
    EXPECT_EQ(Encode(*assigned.GetSAN()), TwoSyncPackage());
}

TEST(MessageAgent, AssignSanTakesTheFirstSyncOnly) {
    SanInspector source;
    ASSERT_EQ(DecodeExact(source, TwoSyncPackage()), 1);
    ASSERT_EQ(source.GetSyncNum(), 2);

    CNokia_Message_Agent agent;
    // AssignSan must drop this item, or the one-sync count below would fail.
    agent.GetSAN()->CreateSyncItem(208, 3, "stale");  // replaced, not appended to
    agent.AssignSan(&source);
    const CSAN_Encoder& san = *agent.GetSAN();
    // The version and session ID stay 0 even though the source has 11 and 0xBEEF. Only the UI
    // mode, initiator flag, server URI, digest and first sync are carried over.
    EXPECT_EQ(san.GetVersion(), 0);
    EXPECT_EQ(san.GetUIMode(), source.GetUIMode());
    EXPECT_EQ(san.IsInitiator(), source.IsInitiator());
    EXPECT_EQ(san.GetSessionID(), 0);
    EXPECT_STREQ(san.GetServerURI(), "com.example.ds");
    EXPECT_EQ(Bytes(san.GetDigestValue(), san.GetDigestValue() + 16),
              Bytes(source.GetDigestValue(), source.GetDigestValue() + 16));
    EXPECT_EQ(san.GetSyncType(0), source.GetSyncType(0));
    EXPECT_EQ(san.GetContentType(0), source.GetContentType(0));
    EXPECT_STREQ(san.GetServerDatabaseURI(0), source.GetServerDatabaseURI(0));
    // The source's second sync is not taken.
    EXPECT_EQ(san.GetSyncType(1), -1);

    // The pushed package: one sync, version 12, no vendor data.
    SanInspector pushed;
    // Encoding stamps version 12 as in the typed tests, and the source's vendor bytes are not
    // carried into the push.
    const Bytes p = Encoded(agent);
    ASSERT_EQ(DecodeExact(pushed, p), 1);
    EXPECT_EQ(pushed.GetVersion(), 12);
    EXPECT_EQ(pushed.GetSyncNum(), 1);
    EXPECT_TRUE(pushed.Vendor().empty());

    // Its own package keeps its values.
    agent.AssignSan(agent.GetSAN());
    EXPECT_STREQ(agent.GetSAN()->GetServerURI(), "com.example.ds");
    EXPECT_EQ(agent.GetSAN()->GetSyncType(0), source.GetSyncType(0));

    // A null source resets the package to no sync item and an empty server URI.
    agent.AssignSan(nullptr);
    EXPECT_EQ(agent.GetSAN()->GetSyncType(0), -1);
    EXPECT_STREQ(agent.GetSAN()->GetServerURI(), "");
}

TEST(MessageAgent11, FirstMessageIsBuiltWithoutAddresses) {
    OpenedServer<CNokia_Message_Agent11> agent;
    agent.m_strCTType = "text/x-vMessage";
    CSyncMLEmtSyncML doc;
    agent.DeclareSyncML(doc);
    // With no client or server database address set, PrepareInitMsg still succeeds and writes a
    // 1.1 header with session and message ID 0, a 206 Data element, the content type and Final.
    ASSERT_EQ(agent.PrepareInitMsg(doc), 1);
    int n = 0;
    const char* xml = doc.MakeXML(n);
    ASSERT_NE(xml, nullptr);
    const std::string text(xml);
    EXPECT_NE(text.find("<VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>0</SessionID><MsgID>0</MsgID>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<Data>206</Data>"), std::string::npos);
    EXPECT_NE(text.find("text/x-vMessage"), std::string::npos);
    EXPECT_NE(text.find("<Final"), std::string::npos);

    // The originator it derives from refuses the same.
    CSyncMLAgent_Originator originator;
    CSyncMLEmtSyncML other;
    originator.DeclareSyncML(other);
    // The base originator with the same empty setup returns 0.
    EXPECT_EQ(originator.PrepareInitMsg(other), 0);
}

}  // namespace
