// CGenericDS_SyncML_Agent: the initial exchange a standard DS client expects
// (the mode of its sync Alert answered, a Status for every command, device
// information, Final, anchors it can match), the PC's package started at the
// phone's Final, the closing Map, and the bound on idle rounds. Whole
// sessions in each mode: generic_modes_test.cpp.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "recipient_support.h"
#include "support/temp_home.h"
#include "syncml/agent_profiles.h"

using namespace syncml::test;

namespace {

class GenericAgent : public CGenericDS_SyncML_Agent {
public:
    using CGenericDS_SyncML_Agent::m_bSlowSync;
    using CGenericDS_SyncML_Agent::m_nLastStatus;
    using CGenericDS_SyncML_Agent::m_nMaxAddItem;
    using CGenericDS_SyncML_Agent::m_pCurDB;
    using CGenericDS_SyncML_Agent::m_strCTType;
    using CGenericDS_SyncML_Agent::m_strLastAnchor;
    using CGenericDS_SyncML_Agent::m_strVerCT;
};

std::string DevInfGet(int cmdID, const char* target) {
    return "<Get><CmdID>" + std::to_string(cmdID) +
           "</CmdID><Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml</Type></Meta><Item><Target>"
           "<LocURI>" + target + "</LocURI></Target></Item></Get>";
}

const std::string kPut =
    "<Put><CmdID>1</CmdID><Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml</Type></Meta><Item>"
    "<Source><LocURI>./devinf11</LocURI></Source><Data>DEVICE_INFO</Data></Item></Put>";

class Generic : public ::testing::Test {
protected:
    TempHome home;
    GenericAgent agent;
    CSyncMLEmtSyncML reply;

    void SetUp() override {
        agent.m_pCurDB = &agent.m_dbPB;
        agent.m_strCTType = "text/x-vcard";
        agent.m_strVerCT = "2.1";
    }
    int ParseInitial(const std::string& text) {
        std::string copy = text;
        return agent.ParseInitialMsg(reinterpret_cast<unsigned char*>(copy.data()), static_cast<int>(copy.size()),
                                     reply);
    }
    // The reply's Status for the phone's command `cmdRef` named `cmd` (-1: none).
    int StatusCode(const char* cmd, int cmdRef) {
        CSyncMLEmtSyncBody* body = reply.GetSyncBody();
        for (int i = 0; body && i < body->GetCmdCount(); ++i) {
            if (std::string(body->GetCmd(i)->m_pTag) != "Status") continue;
            auto* st = static_cast<CSyncMLEmtStatus*>(body->GetCmd(i));
            if (Text(st->m_pCmd.get()) == cmd && Text(st->m_pCmdRef.get()) == std::to_string(cmdRef))
                return std::stoi(Text(st->m_pData.get()));
        }
        return -1;
    }
    // The PC's own sync Alert (the last Alert of the reply).
    CSyncMLEmtAlert* PcAlert() {
        CSyncMLEmtSyncBody* body = reply.GetSyncBody();
        CSyncMLEmtAlert* last = nullptr;
        for (int i = 0; body && i < body->GetCmdCount(); ++i) {
            if (std::string(body->GetCmd(i)->m_pTag) == "Alert") last = static_cast<CSyncMLEmtAlert*>(body->GetCmd(i));
        }
        return last;
    }
};

// The phone's Alert decides the mode; the PC's Alert names the anchors the
// phone can match next time (Last: the phone's previous Next, kept by the store).
struct AlertCase {
    const char* name;
    int phoneCode;
    const char* storeAnchor;  // the anchor of the last good session ("" : none)
    const char* phoneLast;
    int expectedStatus;       // answering the phone's Alert
    int expectedPcCode;       // the PC's Alert
    const char* expectedLast; // nullptr: no Last anchor
};

void PrintTo(const AlertCase& c, std::ostream* os) { *os << c.name; }

class GenericAlert : public Generic, public ::testing::WithParamInterface<AlertCase> {};

TEST_P(GenericAlert, ModeStatusAndAnchors) {
    const AlertCase& c = GetParam();
    Seed(agent.m_dbPB, {{"k1", "one"}}, c.storeAnchor);
    agent.m_strLastAnchor = c.storeAnchor;
    ASSERT_EQ(ParseInitial(PhoneMessage(1, SyncAlert(3, c.phoneCode, c.phoneLast, "N2"), true)), 1);
    EXPECT_EQ(StatusCode("Alert", 3), c.expectedStatus);
    CSyncMLEmtAlert* own = PcAlert();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Text(own->m_pData.get()), std::to_string(c.expectedPcCode));
    ASSERT_NE(own->GetItem(), nullptr);
    ASSERT_NE(own->GetItem()->m_pMeta, nullptr);
    const char* last = own->GetItem()->m_pMeta->GetAnchorLast();
    if (c.expectedLast == nullptr) {
        EXPECT_TRUE(last == nullptr || *last == 0) << last;
    } else {
        ASSERT_NE(last, nullptr);
        EXPECT_STREQ(last, c.expectedLast);
    }
    const char* next = own->GetItem()->m_pMeta->GetAnchorNext();
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next, "N2");  // the phone's Next: what the store keeps after the session
    EXPECT_EQ(agent.m_dbPB.GetItemCount(), 1);  // never emptied: the client's items are matched with it
    EXPECT_TRUE(reply.GetSyncBody()->m_bFinal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GenericAlert,
    ::testing::Values(AlertCase{"FirstSlowSync", 201, "", "", 200, 201, nullptr},
                      AlertCase{"SlowSyncWithMatchingAnchors", 201, "A1", "A1", 200, 201, "A1"},
                      AlertCase{"SlowSyncWithDifferentAnchors", 201, "A1", "B7", 200, 201, "A1"},
                      AlertCase{"TwoWayWithMatchingAnchors", 200, "A1", "A1", 200, 200, "A1"},
                      AlertCase{"TwoWayWithDifferentAnchors", 200, "A1", "B7", 508, 201, "A1"},
                      AlertCase{"OneWayFromClient", 202, "A1", "A1", 200, 202, "A1"},
                      AlertCase{"OneWayFromClientWithDifferentAnchors", 202, "A1", "B7", 508, 201, "A1"},
                      AlertCase{"RefreshFromClientWithDifferentAnchors", 203, "A1", "B7", 200, 203, "A1"},
                      AlertCase{"FirstRefreshFromClient", 203, "", "", 200, 203, nullptr},
                      AlertCase{"OneWayFromServer", 204, "A1", "A1", 200, 204, "A1"},
                      AlertCase{"OneWayFromServerWithDifferentAnchors", 204, "A1", "B7", 508, 201, "A1"},
                      AlertCase{"RefreshFromServerWithDifferentAnchors", 205, "A1", "B7", 200, 205, "A1"},
                      AlertCase{"ServerAlertedTwoWay", 206, "A1", "A1", 200, 200, "A1"},
                      AlertCase{"ServerAlertedTwoWayWithDifferentAnchors", 206, "A1", "B7", 508, 201, "A1"},
                      AlertCase{"ServerAlertedOneWayFromClient", 207, "A1", "A1", 200, 202, "A1"},
                      AlertCase{"ServerAlertedRefreshFromClient", 208, "A1", "B7", 200, 203, "A1"},
                      AlertCase{"ServerAlertedOneWayFromServer", 209, "A1", "A1", 200, 204, "A1"},
                      AlertCase{"ServerAlertedRefreshFromServer", 210, "", "B7", 200, 205, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Every command of the initial package gets its Status; the device
// information Get gets Results naming the datastore in the current format.
TEST_F(Generic, EveryInitialCommandIsAnswered) {
    const std::string commands = kPut + DevInfGet(2, "./devinf11") + SyncAlert(3, 201, "", "N2") +
                                 DevInfGet(4, "./other") +
                                 "<Alert><CmdID>5</CmdID><Data>200</Data><Item><Target><LocURI>./calendar</LocURI>"
                                 "</Target><Source><LocURI>./cal</LocURI></Source></Item></Alert>";
    ASSERT_EQ(ParseInitial(PhoneMessage(1, commands, true)), 1);
    EXPECT_EQ(StatusCode("Put", 1), 200);
    EXPECT_EQ(StatusCode("Get", 2), 200);
    EXPECT_EQ(StatusCode("Alert", 3), 200);
    EXPECT_EQ(StatusCode("Get", 4), 404);    // nothing but the device information can be read
    EXPECT_EQ(StatusCode("Alert", 5), 404);  // one datastore per session
    CSyncMLEmtSyncBody* body = reply.GetSyncBody();
    std::string devInf;
    for (int i = 0; i < body->GetCmdCount(); ++i) {
        if (std::string(body->GetCmd(i)->m_pTag) != "Results") continue;
        auto* results = static_cast<CSyncMLEmtResults*>(body->GetCmd(i));
        EXPECT_EQ(Text(results->m_pCmdRef.get()), "2");
        ASSERT_NE(results->m_pItem, nullptr);
        int n = 0;
        const char* data = results->m_pItem->m_pData ? results->m_pItem->m_pData->GetValue(n) : nullptr;
        if (data != nullptr) devInf.assign(data, static_cast<std::size_t>(n));
    }
    EXPECT_NE(devInf.find("<SourceRef>./pcdb</SourceRef>"), std::string::npos) << devInf;
    EXPECT_NE(devInf.find("<CTType>text/vcard</CTType><VerCT>3.0</VerCT>"), std::string::npos) << devInf;
    EXPECT_NE(devInf.find("<DevTyp>server</DevTyp>"), std::string::npos) << devInf;
    EXPECT_EQ(agent.m_strCTType, "text/vcard");
    EXPECT_TRUE(body->m_bFinal);
}

// Whole sessions through the agent's transport (XML codec).
class GenericSession : public Generic {
protected:
    FakeHost transport;  // hands the agent prepared phone messages and keeps what it sends
    SSyncMLCallBack callbacks{};

    void SetUp() override {
        Generic::SetUp();
        callbacks = transport.CallBack();
        ASSERT_TRUE(agent.SetCallBack(&callbacks));
        agent.SetXMLCodec();
        Seed(agent.m_dbPB, {{"L1", "one"}}, "A1");
        agent.m_strLastAnchor = "A1";
    }
    std::string Alert222(int cmdID) {
        return "<Alert><CmdID>" + std::to_string(cmdID) + "</CmdID><Data>222</Data><Item><Target><LocURI>PC</LocURI>"
               "</Target><Source><LocURI>IMEI:1</LocURI></Source></Item></Alert>";
    }
};

// The phone's last message of changes is answered with the PC's changes; the
// phone's Statuses and Map for them are applied and answered with the Final.
TEST_F(GenericSession, PcPackageFollowsThePhoneFinalAndTheClosingMapIsApplied) {
    const CxString pcItem = "pc item";
    agent.m_dbPB.AddItem(pcItem);  // a PC addition, pending
    CxString pcUid, parent;
    const char* data = nullptr;
    int length = 0;
    ASSERT_TRUE(agent.m_dbPB.GetPreAddItem(0, pcUid, data, length, parent));

    transport.incoming = {
        PhoneMessage(1, SyncAlert(1, 200, "A1", "N2"), true),
        PhoneMessage(2, PhoneSync(2, PhoneCommand("Add", 3, PhoneItem("L9", "phone item"))), true),
        PhoneMessage(3,
                     PhoneStatus(4, 2, 4, "Add", "", pcUid, 201) +
                         "<Map><CmdID>5</CmdID><Target><LocURI>./pcdb</LocURI></Target><Source><LocURI>./contacts"
                         "</LocURI></Source><MapItem><Target><LocURI>" + pcUid +
                         "</LocURI></Target><Source><LocURI>L7</LocURI></Source></MapItem></Map>",
                     true)};
    ASSERT_EQ(agent.SyncWritePB(), 1);
    ASSERT_EQ(transport.sent.size(), 3u);
    auto second = ParseSent(transport.sent[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Changes(*second).size(), 1u);  // the PC's Add, in the answer to the phone's Final
    auto third = ParseSent(transport.sent[2]);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->GetSyncBody()->m_bFinal);
    EXPECT_EQ(StatusFor(transport.sent[2], "Map"), 200);
    const auto contents = Contents(agent.m_dbPB);
    EXPECT_EQ(contents.count("L7"), 1u) << "the phone's identifier of the PC's item";
    EXPECT_EQ(contents.count("L9"), 1u);
    EXPECT_EQ(contents.count("L1"), 1u);
    EXPECT_EQ(contents.size(), 3u);
}

// With an address set by the host, every reply header names it as RespURI,
// in its place after the Source; without one (the other tests) none does.
TEST_F(GenericSession, EveryReplyHeaderCarriesTheRespUriWhenSet) {
    agent.SetRespURI("http://192.0.2.1:8080/sync/0123456789abcdef0123456789abcdef");
    transport.incoming = {PhoneMessage(1, SyncAlert(1, 200, "A1", "N2"), true),
                       PhoneMessage(2, PhoneSync(2, ""), true)};
    agent.SyncWritePB();
    ASSERT_GE(transport.sent.size(), 2u);
    for (const std::string& sent : transport.sent) {
        const std::size_t header = sent.find("</SyncHdr>");
        const std::size_t resp =
            sent.find("</Source><RespURI>http://192.0.2.1:8080/sync/0123456789abcdef0123456789abcdef</RespURI>");
        EXPECT_LT(resp, header) << sent;
        EXPECT_EQ(sent.find("<RespURI>", resp + 20), std::string::npos) << sent;
    }
}

// A Final answer that asks something of the phone (Results for its Get) is
// followed by the phone's closing package: its Map is applied and answered,
// and the session ends with the phone's Final.
TEST_F(GenericSession, ClosingPackageAfterTheFinalIsReadAndApplied) {
    const CxString pcItem = "pc item";
    agent.m_dbPB.AddItem(pcItem);
    CxString pcUid, parent;
    const char* data = nullptr;
    int length = 0;
    ASSERT_TRUE(agent.m_dbPB.GetPreAddItem(0, pcUid, data, length, parent));
    const std::string map = "<Map><CmdID>3</CmdID><Target><LocURI>./pcdb</LocURI></Target><Source><LocURI>./contacts"
                            "</LocURI></Source><MapItem><Target><LocURI>" + pcUid +
                            "</LocURI></Target><Source><LocURI>L7</LocURI></Source></MapItem></Map>";
    transport.incoming = {PhoneMessage(1, SyncAlert(1, 200, "A1", "N2"), true),
                       PhoneMessage(2, PhoneSync(2, ""), true),
                       PhoneMessage(3, PhoneStatus(1, 2, 4, "Add", "", pcUid, 201) + DevInfGet(2, "./devinf11"), true),
                       PhoneMessage(4, map, true)};
    ASSERT_EQ(agent.SyncWritePB(), 1);
    ASSERT_EQ(transport.sent.size(), 4u);
    auto third = ParseSent(transport.sent[2]);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->GetSyncBody()->m_bFinal);
    EXPECT_NE(transport.sent[2].find("<Results>"), std::string::npos);
    EXPECT_EQ(StatusFor(transport.sent[3], "Map"), 200);
    const auto contents = Contents(agent.m_dbPB);
    EXPECT_EQ(contents.count("L7"), 1u);
    EXPECT_EQ(contents.size(), 2u);
}

// With nothing to send, the Final answer asks nothing of the phone: the
// session ends without waiting for another message.
TEST_F(GenericSession, EndsWhenTheFinalAnswerAsksNothing) {
    transport.incoming = {PhoneMessage(1, SyncAlert(1, 200, "A1", "N2"), true),
                       PhoneMessage(2, PhoneSync(2, PhoneCommand("Add", 3, PhoneItem("L9", "phone item"))), true)};
    ASSERT_EQ(agent.SyncWritePB(), 1);
    EXPECT_EQ(transport.receives, 2);
    EXPECT_EQ(agent.m_dbPB.GetLastAnchor(), std::string("N2"));
}

// A phone that refuses the PC's two-way Alert with 508 sends all its items:
// the session becomes a slow sync, known items keep their handles, and the
// refusal is not a failure.
TEST_F(GenericSession, RefusedAlertBecomesASlowSync) {
    int before = 0;
    char* bytes = nullptr;
    int length = 0;
    ASSERT_TRUE(agent.m_dbPB.GetItemByIndex(0, before, bytes, length));
    delete[] bytes;
    ASSERT_TRUE(agent.m_dbPB.Save());
    transport.incoming = {
        PhoneMessage(1, SyncAlert(1, 200, "A1", "N2"), true),
        PhoneMessage(2, PhoneStatus(1, 1, 3, "Alert", "./contacts", "./pcdb", 508) +
                            PhoneSync(2, PhoneCommand("Add", 3, PhoneItem("L1", "one") + PhoneItem("L5", "five"))),
                     true)};
    ASSERT_EQ(agent.SyncWritePB(), 1);
    EXPECT_EQ(agent.GetLastError(), 0);
    EXPECT_TRUE(agent.m_bSlowSync);
    const auto contents = Contents(agent.m_dbPB);
    EXPECT_EQ(contents.size(), 2u);
    int after = 0;
    CxString uid;
    for (int i = 0; i < agent.m_dbPB.GetItemCount(); ++i) {
        int handle = 0;
        ASSERT_TRUE(agent.m_dbPB.GetItemUIDByIndex(i, handle, bytes, length, &uid));
        delete[] bytes;
        if (uid == "L1") after = handle;
    }
    EXPECT_EQ(after, before);
}

// A phone that only asks for the next message (and the PC has nothing to
// give yet) cannot keep the session going for ever.
TEST_F(GenericSession, IdleRoundsEndTheSession) {
    transport.incoming.push_back(PhoneMessage(1, SyncAlert(1, 200, "A1", "N2"), true));
    for (int i = 0; i < 3 * CGenericDS_SyncML_Agent::kMaxIdleRounds; ++i)
        transport.incoming.push_back(PhoneMessage(2 + i, Alert222(1), false));
    EXPECT_EQ(agent.SyncWritePB(), 0);
    EXPECT_EQ(transport.receives, 1 + CGenericDS_SyncML_Agent::kMaxIdleRounds + 1);
    EXPECT_EQ(agent.GetLastError(), 50);
    EXPECT_EQ(agent.m_nLastStatus, 408);
}

}  // namespace
