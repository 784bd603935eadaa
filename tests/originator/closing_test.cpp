// The answer to the phone's closing message: the header status and Final,
// the phone's Maps applied and acknowledged, its Statuses checked.
#include <string>

#include <gtest/gtest.h>

#include "originator_support.h"

using namespace syncml::test;

namespace {

// Wraps the given commands in a closing message from the phone, MsgID 6 in session 3, and always
// appends Final, so each test supplies only the commands that come before it.
std::string Closing(const std::string& commands) {
    return "<SyncML><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>3</SessionID>"
           "<MsgID>6</MsgID><Target><LocURI>PC</LocURI></Target><Source><LocURI>IMEI:1</LocURI></Source>"
           "</SyncHdr><SyncBody>" +
           commands + "<Final/></SyncBody></SyncML>";
}

struct Answer {
    int result = 0;
    std::string xml;
};

// Declares the reply before ParseLastMsg fills it, then serialises it. A null MakeXML result
// becomes "", so a failed parse still yields text that can be compared; result keeps
// ParseLastMsg's return, 1 on success and 0 on failure in these tests.
Answer ParseClosing(OriginatorAgent& agent, std::string text) {
    CSyncMLEmtSyncML reply;
    agent.DeclareSyncML(reply);
    Answer a;
    a.result = agent.ParseLastMsg(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()), reply);
    int n = 0;
    const char* xml = reply.MakeXML(n);
    a.xml = xml ? xml : "";
    return a;
}

// The phone's status 200 for the header (CmdRef 0) of the PC's message 5.
const std::string kHeaderStatus =
    "<Status><CmdID>1</CmdID><MsgRef>5</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>200</Data></Status>";

TEST(ClosingMessage, NothingButTheHeaderIsAnsweredWithHeaderStatusAndFinal) {
    OriginatorAgent agent;
    // The current store must be set before parsing; each test points it at the phone-book store so
    // that Maps and statuses have a target.
    agent.m_pCurDB = &agent.m_dbPB;
    const Answer a = ParseClosing(agent, Closing(kHeaderStatus));
    ASSERT_EQ(a.result, 1);
    auto doc = ParseSent(a.xml);
    ASSERT_TRUE(doc);
    // The reply holds one command, the header status, and it is marked Final. Its MsgID echoes the
    // phone's 6.
    EXPECT_EQ(doc->GetSyncBody()->GetCmdCount(), 1);
    EXPECT_EQ(StatusFor(a.xml, "SyncHdr"), 200);
    EXPECT_TRUE(doc->GetSyncBody()->m_bFinal);
    EXPECT_STREQ(doc->GetSyncHdr()->GetMsgID(), "6");
}

TEST(ClosingMessage, MapsAreAppliedAndAcknowledgedBeforeFinal) {
    OriginatorAgent agent;
    agent.m_pCurDB = &agent.m_dbPB;
    const CxString pcUid = "pc1";
    // The item is stored under the PC uid "pc1". The Map pairs that uid with the phone's 17, so
    // after parsing the store must know the item only as "17".
    const int handle = agent.m_dbPB.AddItem("card", 4, &pcUid);
    agent.m_dbPB.CompleteAdd(handle);
    const Answer a = ParseClosing(
        agent, Closing(kHeaderStatus +
                       "<Map><CmdID>2</CmdID><Target><LocURI>./pcdb</LocURI></Target><Source><LocURI>./contacts"
                       "</LocURI></Source><MapItem><Target><LocURI>pc1</LocURI></Target><Source><LocURI>17</LocURI>"
                       "</Source></MapItem></Map>"));
    ASSERT_EQ(a.result, 1);
    EXPECT_EQ(StatusFor(a.xml, "Map"), 200);
    EXPECT_TRUE(IsFinal(a.xml));
    const auto items = Data(agent.m_dbPB);
    EXPECT_EQ(items.count("17"), 1u);
    EXPECT_EQ(items.count("pc1"), 0u);
}

TEST(ClosingMessage, RejectedStatusEndsTheSession) {
    OriginatorAgent agent;
    agent.m_pCurDB = &agent.m_dbPB;
    agent.m_nLastStatus = 200;
    // A header status with code 200 is awaited for message 5. The phone's 401 does not match it,
    // so the parse returns 0, m_nLastStatus keeps 401 and GetLastError gives 50.
    agent.m_statusWait.Add(5, 0, "SyncHdr", 200);
    const std::string rejected =
        "<Status><CmdID>1</CmdID><MsgRef>5</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>401</Data></Status>";
    EXPECT_EQ(ParseClosing(agent, Closing(rejected)).result, 0);
    EXPECT_EQ(agent.m_nLastStatus, 401);
    EXPECT_EQ(agent.GetLastError(), 50);
}

TEST(ClosingMessage, UnusableInputFails) {
    OriginatorAgent agent;
    agent.m_pCurDB = &agent.m_dbPB;
    // Each input fails: empty text, a message with a body but no header, and a header with no
    // body.
    EXPECT_EQ(ParseClosing(agent, "").result, 0);
    EXPECT_EQ(ParseClosing(agent, "<SyncML><SyncBody><Final/></SyncBody></SyncML>").result, 0);
    EXPECT_EQ(ParseClosing(agent, "<SyncML><SyncHdr><MsgID>6</MsgID></SyncHdr></SyncML>").result, 0);
}

}  // namespace
