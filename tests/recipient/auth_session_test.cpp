// Sessions in which the PC expects credentials, against the simulated phone: every path of
// the check (none expected, right, wrong, missing, the other kind, challenge and new try,
// the limit of tries), what a refused phone leaves behind (nothing applied, and the next
// good session recovers without duplicates), and the nonces the PC hands out.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../originator/originator_support.h"
#include "../scenarios/scenario_support.h"
#include "san_push.h"
#include "syncml/agent_profiles.h"
#include "syncml/agent_server.h"

using namespace syncml::scenario;
using syncml::sim::Codec;
using syncml::sim::Credentials;
using syncml::sim::Datastore;
using syncml::sim::SimulatedPhone;

namespace {

constexpr int kNoSetting = -1;
constexpr int kAny = CSyncMLAgent::SYNCML_AUTH_ANY;
constexpr int kBasic = CSyncMLAgent::SYNCML_AUTH_BASIC;
constexpr int kMd5 = CSyncMLAgent::SYNCML_AUTH_MD5;

// What the phone gives.
struct PhoneCredentials {
    const char* password = nullptr;  // null: no credentials at all
    Credentials kind = Credentials::Basic;
    bool whenChallenged = false;     // the first try goes without them
    int retries = 1;                 // challenges the phone answers
    bool newSession = false;         // a new try starts over with a new SessionID
};

struct AuthCase {
    const char* name;
    int accept;                   // the PC's setting (kNoSetting: none)
    PhoneCredentials phone;
    std::vector<int> headerCodes;  // the PC's Statuses for the phone's header during the initial exchange
    int challenges;               // how many of them carried a challenge
    bool ok;
};

const AuthCase kCases[] = {
    {"no setting, Basic credentials accepted unseen", kNoSetting, {"anything"}, {212}, 0, true},
    {"no setting, no credentials", kNoSetting, {}, {200}, 0, true},
    {"right Basic", kAny, {"s3cret"}, {212}, 0, true},
    {"right Basic, only Basic taken", kBasic, {"s3cret"}, {212}, 0, true},
    {"wrong Basic is refused at once", kAny, {"wrong"}, {401}, 0, false},
    {"missing, then MD5 as the challenge asks", kAny, {"s3cret", Credentials::Basic, true}, {407, 212}, 1, true},
    {"missing and never given", kAny, {}, {407, 407}, 1, false},
    {"MD5 over an unknown nonce, then over the challenge's", kMd5, {"s3cret", Credentials::Md5}, {401, 212}, 1, true},
    {"wrong MD5, also after the challenge", kAny, {"wrong", Credentials::Md5}, {401, 401}, 1, false},
    {"Basic where only MD5 is taken, then MD5", kMd5, {"s3cret", Credentials::Basic}, {401, 212}, 1, true},
    {"MD5 where only Basic is taken, then Basic", kBasic, {"s3cret", Credentials::Md5}, {401, 212}, 1, true},
    {"wrong Basic after a challenge", kBasic, {"wrong", Credentials::Basic, true}, {407, 401}, 1, false},
    {"MD5 after a challenge, in a new session", kMd5, {"s3cret", Credentials::Md5, false, 1, true}, {401, 212}, 1,
     true},
    {"the phone does not try again", kMd5, {"s3cret", Credentials::Md5, false, 0}, {401}, 1, false},
};

// The PC's Statuses for the phone's header, in the order the phone received them.
std::vector<int> HeaderCodes(const SimulatedPhone& phone) {
    std::vector<int> codes;
    for (const auto& s : phone.Log().statusesReceived) {
        if (s.cmd == "SyncHdr") codes.push_back(s.code);
    }
    return codes;
}

// A host with a history of one good session (three cards), one new card on each side, and
// the PC's setting and the phone's credentials of a case.
struct World {
    syncml::test::TempHome home;
    SimulatedPhone phone;
    Datastore& contacts;
    std::unique_ptr<Agent> agent = std::make_unique<Agent>();
    std::string history;

    explicit World(Codec codec) : contacts(phone.AddDatastore("./contacts", "text/x-vcard", "2.1")) {
        phone.Config().codec = codec;
        for (int i = 0; i < 3; ++i) contacts.Add(Card("Card" + std::to_string(i)));
        EXPECT_EQ(RunSession(*agent, phone, Entry::Read), 1);
        history = contacts.lastAnchor;
        agent->m_dbPB.AddItem(CxString(Card("PC card")));
        contacts.Add(Card("Phone card"));
    }

    void Configure(int accept, const PhoneCredentials& c) {
        if (accept != kNoSetting) {
            EXPECT_EQ(agent->SetAuthentication("guest", "s3cret", accept), 1);
        }
        phone.Config().user = c.password != nullptr ? "guest" : "";
        phone.Config().password = c.password != nullptr ? c.password : "";
        phone.Config().credentials = c.kind;
        phone.Config().credentialsWhenChallenged = c.whenChallenged;
        phone.Config().challengeRetries = c.retries;
        phone.Config().challengeNewSession = c.newSession;
    }
};

class AuthSessions : public ::testing::TestWithParam<Codec> {};

TEST_P(AuthSessions, EveryPathOfTheCheck) {
    for (const AuthCase& c : kCases) {
        SCOPED_TRACE(c.name);
        World w(GetParam());
        w.Configure(c.accept, c.phone);
        const auto before = Items(w.agent->m_dbPB);
        const auto phoneBefore = w.contacts.items;

        const int result = RunSession(*w.agent, w.phone, Entry::Write);
        const std::vector<int> codes = HeaderCodes(w.phone);
        ASSERT_GE(codes.size(), c.headerCodes.size());
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + c.headerCodes.size()), c.headerCodes);
        EXPECT_EQ(w.phone.Log().challenges.size(), static_cast<std::size_t>(c.challenges));

        if (c.ok) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(w.agent->GetLastError(), 0);
            EXPECT_TRUE(w.phone.SessionComplete());
            EXPECT_TRUE(w.phone.Log().problems.empty()) << ::testing::PrintToString(w.phone.Log().problems);
            // Every later header of the session is answered as the accepted one.
            for (std::size_t i = c.headerCodes.size(); i < codes.size(); ++i) EXPECT_EQ(codes[i], c.headerCodes.back());
            EXPECT_EQ(Data(w.agent->m_dbPB), w.contacts.items);
            EXPECT_EQ(w.contacts.items.size(), 5u);
            continue;
        }

        // Refused: the session fails with the refusing code, and nothing of the phone's
        // package reached the store, which keeps every item in its state.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(w.agent->m_nLastStatus, c.headerCodes.back());
        EXPECT_EQ(w.agent->GetLastError(), 50);
        EXPECT_EQ(static_cast<int>(codes.size()), static_cast<int>(c.headerCodes.size()));
        EXPECT_EQ(Items(w.agent->m_dbPB), before);
        EXPECT_FALSE(w.phone.SessionComplete());
        EXPECT_EQ(w.contacts.items, phoneBefore);
        EXPECT_EQ(w.contacts.lastAnchor, w.history);
        FileContents backup;
        ASSERT_TRUE(ReadStoreFile(syncml::scenario::BackupFile(w.home), backup));
        EXPECT_EQ(backup.anchor, w.history);
        EXPECT_EQ(backup.items.size(), 3u);  // the history, nothing of the phone's
        for (const auto& [uid, data] : backup.items) EXPECT_NE(data, Card("Phone card")) << uid;

        // The phone gets the password right; the next session, by a fresh agent as after a
        // restart of the host, recovers without duplicates.
        w.agent = std::make_unique<Agent>();
        w.Configure(c.accept, PhoneCredentials{"s3cret", c.phone.kind, false, 1});
        ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Read), 1);
        EXPECT_TRUE(w.phone.SessionComplete());
        EXPECT_EQ(Data(w.agent->m_dbPB), w.contacts.items);
        EXPECT_EQ(w.contacts.items.size(), 4u);  // the history and the phone's card
        std::multiset<std::string> cards;
        for (const auto& [uid, data] : w.contacts.items) cards.insert(data);
        EXPECT_EQ(std::set<std::string>(cards.begin(), cards.end()).size(), cards.size());
    }
}

// The nonce of every challenge and every NextNonce is new; a phone that keeps the NextNonce
// of its last session is accepted at once by the same agent, or by a new one that was handed
// the nonce, and challenged by a new agent that was not.
TEST_P(AuthSessions, NoncesAreFreshAndCarryOverToTheNextSession) {
    World w(GetParam());
    w.Configure(kMd5, PhoneCredentials{"s3cret", Credentials::Md5});
    std::set<std::string> nonces;

    ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Write), 1);
    EXPECT_EQ(HeaderCodes(w.phone).front(), 401);
    ASSERT_EQ(w.phone.Log().challenges.size(), 1u);
    nonces.insert(w.phone.Log().challenges.front());
    // The accepted header's Status gave the nonce of the next session.
    EXPECT_EQ(w.phone.Config().nonce, w.agent->GetAuthNonce());
    nonces.insert(w.phone.Config().nonce);

    ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Write), 1);
    EXPECT_EQ(HeaderCodes(w.phone).front(), 212);
    EXPECT_TRUE(w.phone.Log().challenges.empty());
    nonces.insert(w.phone.Config().nonce);

    const CxString handedOn = w.agent->GetAuthNonce();
    w.agent = std::make_unique<Agent>();
    w.agent->SetAuthentication("guest", "s3cret", kMd5);
    w.agent->SetAuthNonce(handedOn.c_str());
    ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Read), 1);
    EXPECT_EQ(HeaderCodes(w.phone).front(), 212);
    nonces.insert(w.phone.Config().nonce);

    w.agent = std::make_unique<Agent>();
    w.agent->SetAuthentication("guest", "s3cret", kMd5);
    ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Read), 1);
    EXPECT_EQ(HeaderCodes(w.phone).front(), 401);
    ASSERT_EQ(w.phone.Log().challenges.size(), 1u);
    nonces.insert(w.phone.Log().challenges.front());
    nonces.insert(w.phone.Config().nonce);

    EXPECT_EQ(nonces.size(), 6u);
    for (const std::string& n : nonces) EXPECT_EQ(n.size(), 24u) << n;
}

// A refused phone's message is answered with the refusing code for the header and for each
// of its commands, and with Final; a challenge carries the Chal, a final refusal none.
TEST_P(AuthSessions, TheRefusalAnswersEveryCommandAndEndsThePackage) {
    World w(GetParam());
    w.Configure(kAny, PhoneCredentials{nullptr, Credentials::Basic, false, 1});
    ASSERT_EQ(RunSession(*w.agent, w.phone, Entry::Write), 0);
    const auto& messages = w.phone.Log().messages;
    std::vector<std::string> fromPc;
    for (const auto& m : messages) {
        if (!m.fromPhone) fromPc.push_back(m.xml);
    }
    ASSERT_EQ(fromPc.size(), 2u);
    for (std::size_t i = 0; i < fromPc.size(); ++i) {
        const std::string& xml = fromPc[i];
        EXPECT_NE(xml.find("<Cmd>Alert</Cmd><Data>407</Data>"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<Final"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("<Alert>"), std::string::npos) << xml;  // no sync Alert of the PC
        EXPECT_EQ(xml.find("<Chal>") != std::string::npos, i == 0) << xml;
    }
    EXPECT_NE(fromPc[0].find("syncml:auth-md5</Type>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Codecs, AuthSessions, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Wbxml ? "Wbxml" : "Xml"; });

// Sessions the PC opens check the phone's initialisation package the same way.
TEST(AuthPcOpened, ChallengeAndRefusalInTheInitialisationPackage) {
    struct Case { const char* password; std::vector<int> codes; bool ok; };
    const Case cases[] = {
        {"s3cret", {401, 212}, true},
        {"wrong", {401, 401}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        syncml::test::TempHome home;
        auto phone = syncml::test::MakePhone();
        phone->FindDatastore(syncml::test::kPhoneDb)->Add(Card("Phone card"));
        phone->Config().user = "guest";
        phone->Config().password = c.password;
        phone->Config().credentials = Credentials::Md5;
        syncml::test::OriginatorAgent agent;
        syncml::test::SetAddresses(agent);
        agent.SetAuthentication("guest", "s3cret", kMd5);
        ASSERT_TRUE(syncml::test::AttachPhone(agent, *phone));
        EXPECT_EQ(agent.SyncReadPB(), c.ok ? 1 : 0);
        const std::vector<int> codes = HeaderCodes(*phone);
        ASSERT_GE(codes.size(), c.codes.size());
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + c.codes.size()), c.codes);
        EXPECT_EQ(agent.GetLastError(), c.ok ? 0 : 50);
        EXPECT_EQ(syncml::test::Contents(agent.m_dbPB).size(), c.ok ? 1u : 0u);
        EXPECT_EQ(phone->SessionComplete(), c.ok);
    }
}

// The profile for standard clients answers a refused package with the refusal alone: a phone
// asking for a slow sync with wrong credentials leaves the store and the agent as they were.
TEST(AuthGenericProfile, ARefusedSlowSyncLeavesTheStoreAsItWas) {
    syncml::test::TempHome home;
    SimulatedPhone phone;
    syncml::sim::Datastore& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add(Card("Phone card"));
    CGenericDS_SyncML_Agent agent;
    SSyncMLCallBack cb = phone.CallBack();
    ASSERT_EQ(agent.SetCallBack(&cb), 1);
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ASSERT_EQ(agent.SyncReadPB(), 1);
    const auto before = Items(agent.m_dbPB);
    ASSERT_EQ(before.size(), 1u);

    agent.SetAuthentication("guest", "s3cret", kAny);
    phone.Config().user = "guest";
    phone.Config().password = "wrong";
    phone.Config().forceSlowSync = true;
    contacts.Add(Card("Second phone card"));
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    EXPECT_EQ(agent.SyncWritePB(), 0);
    EXPECT_EQ(HeaderCodes(phone), std::vector<int>{401});
    EXPECT_EQ(agent.GetLastError(), 50);
    EXPECT_EQ(Items(agent.m_dbPB), before);

    // Nothing of the refused session stays behind: the next one, on the store as it is, runs
    // two-way.
    phone.Config().password = "s3cret";
    phone.Config().forceSlowSync = false;
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    EXPECT_EQ(agent.SyncWritePB(), 1) << ::testing::PrintToString(phone.Log().problems);
    EXPECT_FALSE(phone.SlowSync());
    EXPECT_EQ(Data(agent.m_dbPB), contacts.items);
    EXPECT_EQ(contacts.items.size(), 2u);
}

// So does the session a phone opens after the DS server's notification.
TEST(AuthDsServer, ThePhonesSessionAfterTheNotificationIsChecked) {
    struct Case { const char* password; Credentials kind; std::vector<int> codes; bool ok; };
    const Case cases[] = {
        {"s3cret", Credentials::Md5, {401, 212}, true},
        {"s3cret", Credentials::Basic, {212}, true},
        {"wrong", Credentials::Md5, {401, 401}, false},
        {"wrong", Credentials::Basic, {401}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + (c.kind == Credentials::Md5 ? " MD5" : " Basic"));
        syncml::test::TempHome home;
        syncml::sim::PhoneConfig config;
        config.version = 12;
        config.user = "guest";
        config.password = c.password;
        config.credentials = c.kind;
        SimulatedPhone phone(config);
        phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add(Card("Phone card"));
        syncml::sim::SanPushPhone push(phone);
        CDS_Server_Agent agent;
        ASSERT_EQ(agent.SetAuthentication("guest", "s3cret", kAny), 1);
        ASSERT_TRUE(agent.GetSAN()->SetServerURI("PC Suite"));
        ASSERT_GE(agent.GetSAN()->CreateSyncItem(206, 7, "./contacts"), 0);
        SSyncMLCallBack cb = push.CallBack();
        ASSERT_EQ(agent.SetCallBack(&cb), 1);
        EXPECT_EQ(agent.SyncReadPB(), c.ok ? 1 : 0);
        const std::vector<int> codes = HeaderCodes(phone);
        ASSERT_GE(codes.size(), c.codes.size());
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + c.codes.size()), c.codes);
        EXPECT_EQ(agent.GetLastError(), c.ok ? 0 : 50);
        EXPECT_EQ(agent.m_dbPB.GetItemCount(), c.ok ? 1 : 0);
        EXPECT_EQ(phone.SessionComplete(), c.ok);
    }
}

}  // namespace
