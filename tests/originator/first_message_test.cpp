// The first message of every profile that opens the session itself: versions,
// credentials, SessionID "0", MsgID "0", Alert 206; the credential settings;
// the missing-address refusal; and the records awaiting the phone's statuses.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "originator_support.h"

using namespace syncml::test;

namespace {

// The declaration, doctype and namespaced root that start every expected first message. Expected
// always prepends it unchanged, even when the header states version 1.2.
const std::string kDecl11 =
    "<?xml version=\"1.0\"?><!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" "
    "\"http://www.syncml.org/docs/syncml_represent_v11_20020213.dtd\"><SyncML xmlns=\"syncml:SYNCML1.1\">";

// Builds the exact text of a first message. The header has VerDTD and a matching VerProto, the
// SessionID (default "0"), MsgID 0, the phone as target and the PC as source. A Cred block appears
// only when cred is not empty. The body is one Alert 206 with CmdID 1 from ./pcdb to ./contacts,
// typed text/x-vcard, and Final is written as an empty element pair.
std::string Expected(const std::string& verDTD, const std::string& cred, const std::string& session = "0") {
    std::string credXml;
    if (!cred.empty()) {
        credXml = "<Cred><Meta><Format xmlns=\"syncml:metinf\">b64</Format><Type xmlns=\"syncml:metinf\">"
                  "syncml:auth-basic</Type></Meta><Data>" + cred + "</Data></Cred>";
    }
    return kDecl11 + "<SyncHdr><VerDTD>" + verDTD + "</VerDTD><VerProto>SyncML/" + verDTD +
           "</VerProto><SessionID>" + session + "</SessionID><MsgID>0</MsgID><Target><LocURI>" + kPhoneUri +
           "</LocURI></Target><Source><LocURI>" + kPcUri + "</LocURI></Source>" + credXml +
           "</SyncHdr><SyncBody><Alert><CmdID>1</CmdID><Data>206</Data><Item><Target><LocURI>./contacts</LocURI>"
           "</Target><Source><LocURI>./pcdb</LocURI></Source><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard"
           "</Type></Meta></Item></Alert><Final></Final></SyncBody></SyncML>";
}

// Builds the first message of a configured agent; "" when PrepareInitMsg refused.
template <class Agent>
std::string FirstMessage(Agent& agent) {
    // The content type must be set here because Expected names text/x-vcard in the Alert's Meta.
    agent.m_strCTType = "text/x-vcard";
    CSyncMLEmtSyncML doc;
    agent.DeclareSyncML(doc);
    // Any result other than 1 gives "", so a comparison with Expected fails and shows the refusal.
    if (agent.PrepareInitMsg(doc) != 1) return {};
    int n = 0;
    const char* xml = doc.MakeXML(n);
    return xml ? std::string(xml) : std::string();
}

template <class Agent>
std::function<std::string(const char* verDTD)> Maker() {
    return [](const char* verDTD) {
        Opened<Agent> agent;
        SetAddresses(agent);
        if (verDTD != nullptr) {
            agent.SetVerDTD(verDTD);
            agent.SetVerProto((std::string("SyncML/") + verDTD).c_str());
        }
        return FirstMessage(agent);
    };
}

// name becomes the test's suffix; defaultVersion is the version the profile sends when the host
// sets none; an empty credential means no Cred block is expected.
struct ProfileCase {
    const char* name;
    std::function<std::string(const char*)> make;
    std::string defaultVersion;
    std::string credential;
};

class FirstMessageOfProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(FirstMessageOfProfile, TextWithDefaultsAndWithHostVersion) {
    const ProfileCase& c = GetParam();
    EXPECT_EQ(c.make(nullptr), Expected(c.defaultVersion, c.credential));
    // A version the host set is sent as it is.
    const char* other = c.defaultVersion == "1.1" ? "1.2" : "1.1";
    EXPECT_EQ(c.make(other), Expected(other, c.credential));
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, FirstMessageOfProfile,
    ::testing::Values(ProfileCase{"Originator", Maker<CSyncMLAgent_Originator>(), "1.1", ""},
                      ProfileCase{"K750i", Maker<CSEK750I_SyncML_Agent>(), "1.1", ""},
                      ProfileCase{"N80", Maker<CNKN80_SyncML_Agent>(), "1.1", ""},
                      ProfileCase{"MotoZ3", Maker<CMotoZ3_SyncML_Agent>(), "1.1", ""},
                      ProfileCase{"N73", Maker<CNKN73_SyncML_Agent>(), "1.2", ""},
                      ProfileCase{"U600", Maker<CU600_SyncML_Agent>(), "1.1", "UEFMT01BUjpaRVBIWVI="},
                      ProfileCase{"E740", Maker<CSSE740_SyncML_Agent>(), "1.1", "a2l2dTp0YXJu"}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

template <class Agent>
void CredentialSettingCase(const std::string& fallback) {
    Opened<Agent> agent;
    SetAddresses(agent);
    EXPECT_EQ(agent.GetInitCredential(), fallback);
    agent.SetInitCredential("dXNlcjpwdw==");
    EXPECT_EQ(FirstMessage(agent), Expected("1.1", "dXNlcjpwdw=="));
    // A copy keeps the setting; an empty or null text restores the default.
    Opened<Agent> copy;
    // Assigns through the profile type, so the copy receives the configured credential from agent.
    static_cast<Agent&>(copy) = agent;
    EXPECT_EQ(copy.GetInitCredential(), "dXNlcjpwdw==");
    // An empty text is cleared on the copy and nullptr on the original, so each way of restoring
    // the default is checked on its own agent.
    copy.SetInitCredential("");
    EXPECT_EQ(copy.GetInitCredential(), fallback);
    agent.SetInitCredential(nullptr);
    EXPECT_EQ(agent.GetInitCredential(), fallback);
}

TEST(FirstMessageCredential, IsASettingWhoseDefaultIsTheBuiltInValue) {
    CredentialSettingCase<CU600_SyncML_Agent>("UEFMT01BUjpaRVBIWVI=");
    CredentialSettingCase<CSSE740_SyncML_Agent>("a2l2dTp0YXJu");
}

TEST(FirstMessage, HostSessionIdIsSentAndRecordsAwaitThePhonesStatuses) {
    OriginatorAgent agent;
    SetAddresses(agent);
    // The host's session id replaces the default "0" in the header.
    agent.SetSession("77");
    EXPECT_EQ(FirstMessage(agent), Expected("1.1", "", "77"));
    // MsgID stays 0 for the first message, and the next CmdID is 2 because the Alert used 1.
    EXPECT_EQ(agent.m_nMsgID, 0);
    EXPECT_EQ(agent.m_nCmdID, 2);
    // The phone's statuses for the header and the Alert are awaited: another
    // code than 200 fails the check (an unknown command would pass).
    EXPECT_FALSE(agent.m_statusWait.Check(0, 1, "Alert", 500));
    EXPECT_FALSE(agent.m_statusWait.Check(0, 0, "SyncHdr", 401));
}

TEST(FirstMessage, MissingAddressBuildsNothing) {
    // Each entry empties one of the four addresses. Every other address stays set, so each refusal
    // has a single cause.
    const std::function<void(CSyncMLAgent&)> clear[] = {
        [](CSyncMLAgent& a) { a.SetClientDevice("", ""); },
        [](CSyncMLAgent& a) { a.SetServerDevice("", ""); },
        [](CSyncMLAgent& a) { a.SetClientDB("", ""); },
        [](CSyncMLAgent& a) { a.SetServerDB("", ""); },
    };
    for (const auto& drop : clear) {
        OriginatorAgent agent;
        SetAddresses(agent);
        drop(agent);
        CSyncMLEmtSyncML doc;
        agent.DeclareSyncML(doc);
        // A refusal must also leave the document without a header or a body, so no partly built
        // message can be sent.
        EXPECT_EQ(agent.PrepareInitMsg(doc), 0);
        EXPECT_EQ(doc.GetSyncHdr(), nullptr);
        EXPECT_EQ(doc.GetSyncBody(), nullptr);
    }
}

TEST(FirstMessage, MissingAddressEndsTheSessionWithoutSending) {
    TempHome home;
    auto phone = MakePhone();
    OriginatorAgent agent;
    SetAddresses(agent);
    agent.SetServerDB("", "");
    ASSERT_TRUE(AttachPhone(agent, *phone));
    // The refusal happens before anything is sent: SyncWritePB returns 0 and the phone counts no
    // transfer.
    EXPECT_EQ(agent.SyncWritePB(), 0);
    EXPECT_EQ(phone->Log().transfers, 0);
}

}  // namespace
