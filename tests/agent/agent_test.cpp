/*
 * Exercises the base CSyncMLAgent through TestAgent, which only re-exports protected members with
 * using-declarations so the tests can read fields and call helpers directly. FakeHost supplies a
 * complete callback record and records every progress report it receives, and can be told to
 * request an abort. TempHome points the agent's file locations at a temporary folder so databases
 * are saved and reloaded without touching real data. The cases cover constructor defaults,
 * callback validation, progress reporting, status-to-error mapping, buffer sizing, anchors, device
 * info, database loading, copying and the SyncML declaration.
 */
#include "syncml/agent.h"

#include <vector>

#include <gtest/gtest.h>

#include "support/fake_host.h"
#include "support/temp_home.h"

namespace {

// Exposes the protected face of the base agent to the tests.
class TestAgent : public CSyncMLAgent {
public:
    using CSyncMLAgent::_IncreaseProgress;
    using CSyncMLAgent::_IsAbort;
    using CSyncMLAgent::_LoadDatabase;
    using CSyncMLAgent::_PrepareRevBuf;
    using CSyncMLAgent::_PrepareWriBuf;
    using CSyncMLAgent::_ResetProgress;
    using CSyncMLAgent::_SetReadProgress;
    using CSyncMLAgent::_SetWriteProgress;
    using CSyncMLAgent::_StringCompare;
    using CSyncMLAgent::m_bSlowSync;
    using CSyncMLAgent::m_callBack;
    using CSyncMLAgent::m_nAnchorType;
    using CSyncMLAgent::m_nCodec;
    using CSyncMLAgent::m_nLastStatus;
    using CSyncMLAgent::m_nMaxAddItem;
    using CSyncMLAgent::m_nMaxDeleteItem;
    using CSyncMLAgent::m_nMaxMsgSize;
    using CSyncMLAgent::m_nMaxObjSize;
    using CSyncMLAgent::m_nWBXMLLang;
    using CSyncMLAgent::m_pCurDB;
    using CSyncMLAgent::m_progress;
    using CSyncMLAgent::m_strCTType;
    using CSyncMLAgent::m_strLastAnchor;
    using CSyncMLAgent::m_strNextAnchor;
    using CSyncMLAgent::m_strServerDB;
    using CSyncMLAgent::m_strTargetDB;
    using CSyncMLAgent::m_strVerCT;
    using CSyncMLAgent::m_strVerDTD;
};

using syncml::test::FakeHost;

// Pins the constructor's values; the base class's session entry points all return 0 because it
// runs no session of its own.
TEST(Agent, Defaults) {
    TestAgent agent;
    EXPECT_EQ(agent.m_pCurDB, nullptr);
    EXPECT_EQ(agent.m_nMaxMsgSize, 16384);
    EXPECT_EQ(agent.m_nMaxObjSize, -1);
    EXPECT_EQ(agent.m_nMaxDeleteItem, 10);
    EXPECT_EQ(agent.m_nMaxAddItem, 10);
    EXPECT_EQ(agent.m_nCodec, 2);
    EXPECT_EQ(agent.m_nWBXMLLang, 19);
    EXPECT_EQ(agent.m_nAnchorType, 1);
    EXPECT_EQ(agent.m_nLastStatus, 200);
    // A current count of -1 marks that no progress has been counted yet in this session.
    EXPECT_EQ(agent.m_progress.m_nCurrent, -1);
    EXPECT_EQ(agent.GetLastError(), 0);
    // The base class runs no session.
    EXPECT_EQ(agent.Sync(), 0);
    EXPECT_EQ(agent.SyncReadPB(), 0);
    EXPECT_EQ(agent.SyncWriteMessage(), 0);
}

// SetCallBack returns 0 for a null record or one without a param, send or receive pointer; the
// abort and progress pointers are optional.
TEST(Agent, SetCallBackRefusesIncompleteRecords) {
    FakeHost host;
    TestAgent agent;
    EXPECT_EQ(agent.SetCallBack(nullptr), 0);
    const SSyncMLCallBack full = host.CallBack();
    const auto Send = full.m_pSendCallBack;
    const auto Receive = full.m_pReceCallBack;
    SSyncMLCallBack noParam{nullptr, Send, Receive, nullptr, nullptr};
    SSyncMLCallBack noSend{&host, nullptr, Receive, nullptr, nullptr};
    SSyncMLCallBack noReceive{&host, Send, nullptr, nullptr, nullptr};
    EXPECT_EQ(agent.SetCallBack(&noParam), 0);
    EXPECT_EQ(agent.SetCallBack(&noSend), 0);
    EXPECT_EQ(agent.SetCallBack(&noReceive), 0);
    // None of the refused records was stored, so the parameter is still null.
    EXPECT_EQ(agent.m_callBack.m_pParam, nullptr);

    SSyncMLCallBack minimal{&host, Send, Receive, nullptr, nullptr};
    EXPECT_EQ(agent.SetCallBack(&minimal), 1);
    EXPECT_FALSE(agent._IsAbort());  // no abort callback: never asked to stop
    agent._SetReadProgress(5);
    agent._IncreaseProgress();       // counted, not reported
    EXPECT_EQ(agent.m_progress.m_nCurrent, 0);

    SSyncMLCallBack withAll = full;
    EXPECT_EQ(agent.SetCallBack(&withAll), 1);
    EXPECT_FALSE(agent._IsAbort());
    // The fake's abort callback now asks to stop, and _IsAbort polls it on each call.
    host.abortFromPoll = 1;
    EXPECT_TRUE(agent._IsAbort());
    // A refused record keeps the earlier one.
    EXPECT_EQ(agent.SetCallBack(&noSend), 0);
    EXPECT_EQ(agent.m_callBack.m_pAbortCallBack, full.m_pAbortCallBack);
}

// Totals are fixed by the first call of each kind per session, and the counter runs on across the
// read and write phases.
TEST(Agent, ProgressRules) {
    FakeHost host;
    TestAgent agent;
    SSyncMLCallBack cb = host.CallBack();
    cb.m_pAbortCallBack = nullptr;
    agent.SetCallBack(&cb);

    agent._IncreaseProgress();  // no totals yet: nothing
    EXPECT_TRUE(host.progress.empty());
    EXPECT_EQ(agent.m_progress.m_nCurrent, -1);

    agent._SetReadProgress(5);
    agent._SetReadProgress(9);  // only the first total counts
    agent._IncreaseProgress();
    ASSERT_EQ(host.progress.size(), 1u);
    EXPECT_TRUE(host.progress[0].m_bRead);
    EXPECT_EQ(host.progress[0].m_nReadTotal, 5);
    EXPECT_EQ(host.progress[0].m_nCurrent, 0);

    agent._SetWriteProgress(3, 2);
    agent._SetWriteProgress(8, 8);  // a second call in the same session changes nothing
    agent._IncreaseProgress();
    ASSERT_EQ(host.progress.size(), 2u);
    EXPECT_FALSE(host.progress[1].m_bRead);
    EXPECT_EQ(host.progress[1].m_nChangeTotal, 3);
    EXPECT_EQ(host.progress[1].m_nDeleteTotal, 2);
    // The counter is not restarted by _SetWriteProgress: the read phase ended at 0, so this report
    // carries 1.
    EXPECT_EQ(host.progress[1].m_nCurrent, 1);

    // Reset puts totals and counter back to -1 and clears the read flag, so the next session can
    // set totals again.
    agent._ResetProgress();
    EXPECT_EQ(agent.m_progress.m_nReadTotal, -1);
    EXPECT_EQ(agent.m_progress.m_nCurrent, -1);
    EXPECT_FALSE(agent.m_progress.m_bRead);
}

TEST(Agent, GetLastErrorMapsTheLastStatus) {
    struct Case { int status; int error; };
    // 200 maps to 0 and 420 to 52; every other status here, including 201, maps to 50.
    for (const Case c : {Case{200, 0}, Case{420, 52}, Case{500, 50}, Case{401, 50}, Case{201, 50}}) {
        TestAgent agent;
        agent.m_nLastStatus = c.status;
        EXPECT_EQ(agent.GetLastError(), c.error) << c.status;
    }
}

// The write buffer holds one message; the receive buffer is four times that, so 4096 gives 16384.
TEST(Agent, BuffersFollowTheMessageSize) {
    TestAgent agent;
    agent.SetMaxMsgSize(4096);
    int n = 0;
    ASSERT_NE(agent._PrepareWriBuf(n), nullptr);
    EXPECT_EQ(n, 4096);
    ASSERT_NE(agent._PrepareRevBuf(n), nullptr);
    EXPECT_EQ(n, 16384);
    agent.SetMaxMsgSize(100);  // discards the buffers made at the earlier size
    EXPECT_NE(agent._PrepareWriBuf(n), nullptr);
    EXPECT_EQ(n, 100);
    // A size of zero yields no buffer.
    agent.SetMaxMsgSize(0);
    EXPECT_EQ(agent._PrepareWriBuf(n), nullptr);
    agent.SetMaxMsgSize(0x40000000);  // four times this does not fit an int
    // 0x40000000 times 4 is 2^32, beyond INT_MAX, so the receive buffer is refused.
    EXPECT_EQ(agent._PrepareRevBuf(n), nullptr);
}

// Make_Anchor(true) gives the zero anchor of the current kind and false the current value: decimal
// digits for counter anchors, or a 16-character time stamp with 'T' at index 8 and 'Z' at index 15
// once SetTimeAnchor has switched the kind.
TEST(Agent, AnchorsOfBothKinds) {
    TestAgent agent;
    EXPECT_EQ(agent.Make_Anchor(true), "0");
    const CxString tick = agent.Make_Anchor(false);
    ASSERT_FALSE(tick.empty());
    EXPECT_EQ(tick.find_first_not_of("-0123456789"), CxString::npos);
    agent.SetTimeAnchor();
    EXPECT_EQ(agent.Make_Anchor(true), "00000000T000000Z");
    const CxString time = agent.Make_Anchor(false);
    ASSERT_EQ(time.size(), 16u);
    EXPECT_EQ(time[8], 'T');
    EXPECT_EQ(time[15], 'Z');
}

TEST(Agent, DeviceInfoNeedsADatastoreAndAContentType) {
    TestAgent agent;
    CxString devInf = "stale", type;
    // Without a datastore the call fails and empties the output, but the type is still filled in.
    EXPECT_EQ(agent.GetDeviceInfo(devInf, type), 0);
    EXPECT_EQ(devInf, "");
    EXPECT_EQ(type, "application/vnd.syncml-devinf+xml");

    agent.m_strTargetDB = "./phonebook";
    agent.m_strCTType = "text/x-vcard";
    agent.m_strVerCT = "2.1";
    ASSERT_EQ(agent.GetDeviceInfo(devInf, type), 1);
    EXPECT_NE(devInf.find("<SourceRef>./phonebook</SourceRef>"), CxString::npos);
    agent.m_strServerDB = "./contacts";  // the server datastore wins over the peer's target
    ASSERT_EQ(agent.GetDeviceInfo(devInf, type), 1);
    EXPECT_NE(devInf.find("<SourceRef>./contacts</SourceRef>"), CxString::npos);
    EXPECT_NE(devInf.find("<Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Rx-Pref>"), CxString::npos);
    // Without a content type it fails again, even though a datastore is set.
    agent.m_strCTType.clear();
    EXPECT_EQ(agent.GetDeviceInfo(devInf, type), 0);
}

TEST(Agent, LoadDatabaseDecidesSlowSync) {
    syncml::test::TempHome home;
    TestAgent agent;
    agent.m_pCurDB = &agent.m_dbCal;
    // The temporary home holds no database file, so loading returns 0, forces a slow sync and
    // leaves no last anchor while still making a next anchor.
    EXPECT_EQ(agent._LoadDatabase(), 0);  // no file: slow sync
    EXPECT_TRUE(agent.m_bSlowSync);
    EXPECT_TRUE(agent.m_strLastAnchor.empty());
    EXPECT_FALSE(agent.m_strNextAnchor.empty());

    // Once an anchor is saved, reloading returns 1 and takes it as the last anchor, so a normal
    // sync follows.
    agent.m_dbCal.UpdateAnchor("4711");
    ASSERT_EQ(agent.m_dbCal.Save(), 1);
    EXPECT_EQ(agent._LoadDatabase(), 1);
    EXPECT_FALSE(agent.m_bSlowSync);
    EXPECT_EQ(agent.m_strLastAnchor, "4711");
}

TEST(Agent, CopyKeepsConfigurationAndSelectsItsOwnStore) {
    TestAgent agent;
    agent.SetVerDTD("1.2");
    agent.SetMaxMsgSize(2048);
    agent.m_pCurDB = &agent.m_dbNote;
    agent.m_dbNote.UpdateAnchor("a1");
    int n = 0;
    agent._PrepareWriBuf(n);

    // The copy keeps the settings and anchors, but m_pCurDB is pointed at the copy's own store
    // rather than the original's.
    TestAgent copy(agent);
    EXPECT_EQ(copy.m_strVerDTD, "1.2");
    EXPECT_EQ(copy.m_nMaxMsgSize, 2048);
    EXPECT_EQ(copy.m_pCurDB, &copy.m_dbNote);
    EXPECT_EQ(CxString(copy.m_dbNote.GetLastAnchor()), "a1");
    // The copy owns a separate write buffer; it does not share the original's.
    EXPECT_NE(copy._PrepareWriBuf(n), agent._PrepareWriBuf(n));
}

TEST(Agent, StringCompare) {
    TestAgent agent;
    // Only an exact, case-sensitive match of equal length returns 1.
    EXPECT_EQ(agent._StringCompare("Add", "Add"), 1);
    EXPECT_EQ(agent._StringCompare("Add", "add"), 0);
    EXPECT_EQ(agent._StringCompare("Add", "Add "), 0);
}

}  // namespace

#include "syncml/elements.h"

namespace {

TEST(Agent, DeclarationOfEveryDocument) {
    CSyncMLAgent agent;
    CSyncMLEmtSyncML doc;
    agent.DeclareSyncML(doc);
    doc.CreateSyncHdr();
    doc.CreateSyncBody();
    int len = 0;
    const char* xml = doc.MakeXML(len);
    ASSERT_NE(xml, nullptr);
    const std::string text(xml);
    // rfind with position 0 tests for a prefix: the default DTD 1.1 declaration, DOCTYPE and root
    // namespace must open the document.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?><!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" "
                         "\"http://www.syncml.org/docs/syncml_represent_v11_20020213.dtd\">"
                         "<SyncML xmlns=\"syncml:SYNCML1.1\">",
                         0),
              0u)
        << text;
}

}  // namespace
