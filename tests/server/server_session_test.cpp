// Whole server-alerted sessions against the phone simulator: the notification
// goes out first through the send callback, the phone opens its session in
// answer and the agent serves it to the end; the message agents' Add items.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "phone_sim.h"
#include "platform/diagnostics.h"
#include "san_push.h"
#include "server_agent_support.h"
#include "support/temp_home.h"

using namespace syncml::test;
using syncml::sim::Codec;
using syncml::sim::SanPushPhone;
using syncml::sim::SimulatedPhone;

namespace {

// Pushes recorded by SanPushPhone are compared against this content type.
constexpr const char* kNotification = "application/vnd.syncml.ds.notification";

// The "Phone " prefix in the names is what the store count later searches for.
std::string Card(const std::string& name) { return "BEGIN:VCARD\r\nN:" + name + "\r\nEND:VCARD\r\n"; }
std::string Sms(const std::string& text) { return "BEGIN:VMSG\r\nVERSION:1.1\r\n" + text + "\r\nEND:VMSG\r\n"; }

// Joins the simulator's logged problems with, when a push phone is given, its push problems, each
// followed by "; ". An empty result means no problem, and tests use it both as a failure message
// and as an expectation.
std::string Problems(const SimulatedPhone& phone, const SanPushPhone* push) {
    std::string out;
    for (const std::string& p : phone.Log().problems) out += p + "; ";
    if (push != nullptr) {
        for (const std::string& p : push->Problems()) out += p + "; ";
    }
    return out;
}

// Keeps only the messages not sent by the phone, in log order, across every session in the log.
std::vector<std::string> PcMessages(const SimulatedPhone& phone) {
    std::vector<std::string> out;
    for (const auto& m : phone.Log().messages) {
        if (!m.fromPhone) out.push_back(m.xml);
    }
    return out;
}

// Adds are flattened in message order, so the chunks of one large item appear as consecutive
// entries.
std::vector<SentAdd> AllAdds(const SimulatedPhone& phone) {
    std::vector<SentAdd> out;
    for (const std::string& xml : PcMessages(phone)) {
        for (const SentAdd& a : AddsOf(xml)) out.push_back(a);
    }
    return out;
}

// The pending PC items of a store, each added under its uid in its folder.
void Pending(CSyncMLDB_CT& store, const std::vector<std::pair<std::string, std::string>>& uidParent) {
    // n numbers the bodies from 1 so each pending item has distinct text. An empty parent is
    // passed as null, giving the item no folder.
    int n = 0;
    for (const auto& [uid, parent] : uidParent) {
        const CxString u = uid;
        store.AddItem(Sms("message " + std::to_string(++n)), &u, false, parent.empty() ? nullptr : parent.c_str());
    }
}

// A store and a phone datastore that synchronised before (equal anchors), so
// that the session is two-way and the PC's pending items are sent.
template <class Agent>
void Paired(Agent& agent, CSyncMLDB_CT& store, syncml::sim::Datastore& ds) {
    // The store's anchor goes through UpdateAnchor, while the agent's last anchor is the protected
    // field OpenedServer exposes; all three must hold the same value.
    store.UpdateAnchor("A1");
    agent.m_strLastAnchor = "A1";
    ds.lastAnchor = "A1";
}

// Each TEST_P runs once with WBXML and once with XML. Only the Xml case calls SetXMLCodec, so the
// Wbxml case relies on the agent's setting without a call.
struct Codecs : testing::TestWithParam<Codec> {};

TEST_P(Codecs, DsServerPushesThenServesThePhonesSessionBothWays) {
    TempHome home;
    syncml::sim::PhoneConfig config;
    config.version = 12;
    config.codec = GetParam();
    SimulatedPhone phone(config);
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add(Card("Phone One"));
    contacts.Add(Card("Phone Two"));
    // Pushes() records every notification sent through this callback, with its decoded fields and
    // whether the phone began a session from it.
    SanPushPhone push(phone);

    OpenedServer<CDS_Server_Agent> agent;
    CSAN_Encoder* san = agent.GetSAN();
    ASSERT_TRUE(san->SetServerURI("PC Suite"));
    ASSERT_GE(san->CreateSyncItem(206, 7, "./contacts"), 0);
    SSyncMLCallBack cb = push.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    if (GetParam() == Codec::Xml) agent.SetXMLCodec();

    // A first session (slow: nothing synchronised yet) gives the PC the phone's cards.
    ASSERT_EQ(agent.SyncReadPB(), 1) << Problems(phone, &push);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_TRUE(phone.SlowSync());
    EXPECT_EQ(agent.m_dbPB.GetItemCount(), 2);

    // The second session pushes the same package again and runs two-way.
    contacts.Add(Card("Phone Three"));
    agent.m_dbPB.AddItem(CxString(Card("PC One")));
    ASSERT_EQ(agent.SyncWritePB(), 1) << Problems(phone, &push);
    EXPECT_EQ(Problems(phone, &push), "");
    EXPECT_FALSE(phone.SlowSync());
    ASSERT_EQ(push.Pushes().size(), 2u);
    EXPECT_EQ(push.Pushes()[0].bytes, push.Pushes()[1].bytes);

    // The notification went first, before any message of the session.
    const auto& pushed = push.Pushes()[1];
    EXPECT_EQ(pushed.contentType, kNotification);
    EXPECT_TRUE(pushed.decoded);
    EXPECT_EQ(pushed.version, 12);
    EXPECT_EQ(pushed.serverId, "PC Suite");
    EXPECT_EQ(pushed.datastore, "./contacts");
    EXPECT_TRUE(pushed.sessionBegun);
    ASSERT_FALSE(phone.Log().messages.empty());
    // The first logged message comes from the phone, so the PC never speaks before the phone opens
    // a session in answer to the push.
    EXPECT_TRUE(phone.Log().messages[0].fromPhone);

    // The session ran to the end as SyncML 1.2.
    EXPECT_TRUE(phone.SessionComplete());
    const std::vector<std::string> pc = PcMessages(phone);
    ASSERT_GE(pc.size(), 3u);
    EXPECT_NE(pc[0].find("<VerDTD>1.2</VerDTD>"), std::string::npos) << pc[0];
    EXPECT_NE(pc[0].find("SyncML/1.2"), std::string::npos);

    // The phone's two cards reached the store, the PC's card reached the phone.
    int handle = 0;
    CxString text;
    int phoneCards = 0;
    for (int i = 0; agent.m_dbPB.GetItemByIndex(i, handle, text); ++i) {
        if (text.find("Phone ") != std::string::npos) ++phoneCards;
    }
    EXPECT_EQ(phoneCards, 3);
    EXPECT_EQ(agent.m_dbPB.GetItemCount(), 4);
    EXPECT_EQ(agent.m_dbPB.GetNumberOfChanged(), 0);
    EXPECT_EQ(contacts.items.size(), 4u);
    EXPECT_EQ(AllAdds(phone).size(), 1u);
    EXPECT_EQ(contacts.PendingChanges(), 0u);
    EXPECT_FALSE(contacts.lastAnchor.empty());
    // Both sides end with the same non-empty anchor and no pending change, so a following session
    // could again run two-way.
    EXPECT_STREQ(agent.m_dbPB.GetLastAnchor(), contacts.lastAnchor.c_str());
    EXPECT_EQ(agent.GetLastError(), 0);
}

// The suite is instantiated for both codecs; DsServerPushesThenServesThePhonesSessionBothWays runs
// twice.
INSTANTIATE_TEST_SUITE_P(Server, Codecs, testing::Values(Codec::Wbxml, Codec::Xml));

TEST(ServerSession, APhoneThatCannotUseTheNotificationLeavesTheAgentWaitingInVain) {
    TempHome home;
    syncml::sim::PhoneConfig config;
    config.version = 12;
    SimulatedPhone phone(config);
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    SanPushPhone push(phone);
    CDS_Server_Agent agent;
    agent.GetSAN()->SetServerURI("PC Suite");
    // The push is still sent and recorded, but the phone begins no session from it, so SyncWritePB
    // waits in vain and returns 0.
    agent.GetSAN()->CreateSyncItem(206, 7, "./calendar");  // a datastore the phone lacks
    SSyncMLCallBack cb = push.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    EXPECT_EQ(agent.SyncWritePB(), 0);
    ASSERT_EQ(push.Pushes().size(), 1u);
    EXPECT_FALSE(push.Pushes()[0].sessionBegun);
    EXPECT_FALSE(phone.SessionComplete());
}

TEST(ServerSession, WithDiagnosticsOnTheNotificationIsDumpedUnderTheFirstMessageNumber) {
    TempHome home;
    // Creating the diagnostics folder and the marker file turns dumping on for this session.
    std::filesystem::create_directories(syncml::platform::DiagnosticsFolder());
    WriteFile(syncml::platform::DiagnosticsMarkerPath(), "");
    syncml::sim::PhoneConfig config;
    config.version = 12;
    SimulatedPhone phone(config);
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add(Card("Phone One"));
    SanPushPhone push(phone);
    CDS_Server_Agent agent;
    agent.GetSAN()->SetServerURI("PC Suite");
    agent.GetSAN()->CreateSyncItem(206, 7, "./contacts");
    SSyncMLCallBack cb = push.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    ASSERT_EQ(agent.SyncReadPB(), 1) << Problems(phone, &push);
    ASSERT_EQ(push.Pushes().size(), 1u);
    // The single push is dumped with exactly the pushed bytes as SAN_Msg_1.bin. The absence of
    // SAN_Msg_2.bin shows that one push gives one dump numbered from 1.
    EXPECT_EQ(ReadFile(syncml::platform::DiagnosticsFile("SAN_Msg_1.bin")), push.Pushes()[0].bytes);
    EXPECT_FALSE(std::filesystem::exists(syncml::platform::DiagnosticsFile("SAN_Msg_2.bin")));
}

TEST(ServerSession, MessageAgentAddsAddressTheMessageAndItsFolder) {
    TempHome home;
    syncml::sim::PhoneConfig config;
    config.version = 12;
    SimulatedPhone phone(config);
    auto& messages = phone.AddDatastore("./Messages", "text/x-vMessage", "1.1");
    SanPushPhone push(phone);

    CSAN_Encoder source;
    source.SetServerURI("PC Suite");
    // The source has two syncs. The agent's AssignSan keeps only the first, so the pushed package
    // names ./Messages alone.
    source.SetUIMode(2);
    source.SetServerInitiator();
    source.CreateSyncItem(206, 3, "./Messages");
    source.CreateSyncItem(207, 7, "./contacts");
    OpenedServer<CNokia_Message_Agent> agent;
    agent.AssignSan(&source);
    SSyncMLCallBack cb = push.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    // Item "123" lives in folder "./4097/4100", and item "124" has no folder.
    Pending(agent.m_dbMessage, {{"123", "./4097/4100"}, {"124", ""}});
    Paired(agent, agent.m_dbMessage, messages);

    ASSERT_EQ(agent.SyncWriteMessage(), 1) << Problems(phone, &push);
    EXPECT_EQ(Problems(phone, &push), "");
    ASSERT_EQ(push.Pushes().size(), 1u);
    EXPECT_EQ(push.Pushes()[0].contentType, kNotification);
    EXPECT_EQ(push.Pushes()[0].syncs, 1);  // only the first item was assigned
    EXPECT_EQ(push.Pushes()[0].version, 12);
    EXPECT_TRUE(phone.SessionComplete());

    const std::vector<SentAdd> adds = AllAdds(phone);
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].target, "123");
    EXPECT_EQ(adds[0].source, "123");
    EXPECT_EQ(adds[0].targetParent, "./4097/4100");
    EXPECT_FALSE(adds[0].hasItemMeta);
    EXPECT_EQ(adds[0].type, "text/x-vMessage");
    EXPECT_EQ(adds[1].target, "124");
    EXPECT_EQ(adds[1].source, "124");
    EXPECT_EQ(adds[1].targetParent, "<none>");
    EXPECT_EQ(messages.items.size(), 2u);
    // After the session no changed item remains in the store.
    EXPECT_EQ(agent.m_dbMessage.GetNumberOfChanged(), 0);
}

TEST(ServerSession, MessageAgent11MarksMessagesOfTheSentAndInboxFolders) {
    TempHome home;
    SimulatedPhone phone;
    auto& messages = phone.AddDatastore("./Messages", "text/x-vMessage", "1.1");
    // The phone opens a PC session directly, so this 1.1 agent sends through the phone's own
    // callback with no notification in between.
    phone.BeginPcSession();
    OpenedServer<CNokia_Message_Agent11> agent;
    agent.SetClientDB("./Messages", "");  // the device addresses stay unset
    agent.SetServerDB("./pcmessages", "");
    SSyncMLCallBack cb = phone.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    // The third item's folder "x" is neither of the two marked folders, so it gets no Mark.
    Pending(agent.m_dbMessage, {{"./4097/4099/7", "./4097/4099"}, {"./4097/4100/8", "./4097/4100"}, {"9", "x"}});
    Paired(agent, agent.m_dbMessage, messages);

    const int result = agent.SyncWriteMessage();
    ASSERT_EQ(result, 1) << Problems(phone, nullptr);
    EXPECT_EQ(Problems(phone, nullptr), "");
    EXPECT_TRUE(phone.SessionComplete());
    const std::vector<std::string> pc = PcMessages(phone);
    ASSERT_FALSE(pc.empty());
    EXPECT_NE(pc[0].find("<VerDTD>1.1</VerDTD>"), std::string::npos);

    const std::vector<SentAdd> adds = AllAdds(phone);
    ASSERT_EQ(adds.size(), 3u);
    const struct {
        const char* uid;
        const char* mark;
    } expected[] = {{"./4097/4099/7", "send"}, {"./4097/4100/8", "read"}, {"9", ""}};
    for (std::size_t i = 0; i < adds.size(); ++i) {
        SCOPED_TRACE(expected[i].uid);
        EXPECT_EQ(adds[i].target, expected[i].uid);
        EXPECT_EQ(adds[i].source, expected[i].uid);
        EXPECT_EQ(adds[i].targetParent, "<none>");  // the folder is not sent
        EXPECT_EQ(adds[i].mark, expected[i].mark);
        EXPECT_EQ(adds[i].hasItemMeta, *expected[i].mark != 0);
        EXPECT_EQ(adds[i].type, "text/x-vMessage");
    }
    EXPECT_EQ(messages.items.size(), 3u);
}

TEST(ServerSession, MessageAgentsSendALargeMessageInChunksEachAddressedAlike) {
    TempHome home;
    syncml::sim::PhoneConfig config;
    // A 64-byte object limit on the phone forces the 200-character message into several Adds.
    config.maxObjSize = 64;
    SimulatedPhone phone(config);
    auto& messages = phone.AddDatastore("./Messages", "text/x-vMessage", "1.1");
    phone.BeginPcSession();
    OpenedServer<CNokia_Message_Agent11> agent;
    agent.SetClientDB("./Messages", "");
    agent.SetServerDB("./pcmessages", "");
    SSyncMLCallBack cb = phone.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    const std::string body = Sms(std::string(200, 'x'));
    const CxString uid = "./4097/4099/70";
    // The body is added with its explicit length under a uid inside the "./4097/4099" folder,
    // which gives every chunk the Mark "send".
    agent.m_dbMessage.AddItem(body.data(), static_cast<int>(body.size()), &uid, false, "./4097/4099");
    Paired(agent, agent.m_dbMessage, messages);

    ASSERT_EQ(agent.SyncWriteMessage(), 1) << Problems(phone, nullptr);
    EXPECT_EQ(Problems(phone, nullptr), "");
    const std::vector<SentAdd> adds = AllAdds(phone);
    ASSERT_GE(adds.size(), 4u);  // 228 bytes in chunks of at most 64
    for (std::size_t i = 0; i < adds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(adds[i].target, "./4097/4099/70");
        EXPECT_EQ(adds[i].source, "./4097/4099/70");
        EXPECT_EQ(adds[i].mark, "send");
        // Only the first chunk carries Size, and it equals the whole body length; later chunks
        // leave it out.
        EXPECT_EQ(adds[i].size, i == 0 ? std::to_string(body.size()) : "");
        // MoreData is set on every chunk but the last, which tells the phone where the item ends.
        // The phone must reassemble the exact body.
        EXPECT_EQ(adds[i].moreData, i + 1 < adds.size());
    }
    ASSERT_EQ(messages.items.size(), 1u);
    EXPECT_EQ(messages.items.begin()->second, body);
}

}  // namespace
