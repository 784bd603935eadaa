// The device profiles: whole sessions of each profile against the phone
// simulator, the N73's caps and device information, the zero-byte repair of
// the D830 (and U600) and the Motorola receive path on WBXML input, and copies.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "originator_support.h"
#include "support/fake_host.h"

using namespace syncml::test;
using syncml::sim::Codec;

namespace {

// One row of the parameterised session test: the agent factory, the protocol version the simulated
// phone speaks, and the credential text expected in the first PC message.
struct SessionCase {
    const char* name;
    std::function<std::unique_ptr<CSyncMLAgent>()> make;
    int phoneVersion;
    std::string credential;  // expected in the first message, "" for none
};

template <class Agent>
std::function<std::unique_ptr<CSyncMLAgent>()> Make() {
    // Returns a factory rather than an agent, so each parameterised run builds a fresh agent of
    // the given class.
    return [] { return std::make_unique<Agent>(); };
}

class ProfileSession : public ::testing::TestWithParam<SessionCase> {};

// The first session reads the phone's two cards into the PC store, and the second writes PC
// additions while taking in one new phone card. That gives 2 + 2 + 1 = 5 items on each side.
TEST_P(ProfileSession, TwoSessionsExchangeItemsBothWays) {
    const SessionCase& c = GetParam();
    TempHome home;
    auto phone = MakePhone(Codec::Wbxml, c.phoneVersion);
    // The reference stays valid because the phone object owns its datastore for the whole test,
    // and later edits go straight to the phone's items.
    auto& ds = *phone->FindDatastore(kPhoneDb);
    ds.Add(Card("phone one"));
    ds.Add(Card("phone two"));
    auto agent = c.make();
    SetAddresses(*agent);
    ASSERT_TRUE(AttachPhone(*agent, *phone));
    ASSERT_EQ(agent->SyncReadPB(), 1);
    // gtest evaluates the streamed message only when the expectation fails, so front() is only
    // reached when the list is not empty.
    EXPECT_TRUE(phone->Log().problems.empty()) << phone->Log().problems.front();
    const auto first = PcMessages(*phone);
    ASSERT_FALSE(first.empty());
    if (c.credential.empty()) {
        EXPECT_EQ(first[0].find("<Cred>"), std::string::npos);
    } else {
        // The credential must appear as the Data of the Cred element in the very first message.
        EXPECT_NE(first[0].find("<Data>" + c.credential + "</Data></Cred>"), std::string::npos);
    }
    // Both of the phone's cards must have reached the agent's store after the read session.
    EXPECT_EQ(Data(agent->m_dbPB).size(), 2u);

    // Incremental: the host adds two items, the phone one.
    agent->m_dbPB.AddItem(CxString(Card("pc one")));
    agent->m_dbPB.AddItem(CxString(Card("pc two")));
    ds.Add(Card("phone three"));
    // The phone must be put into a fresh PC-opened session before the second sync; otherwise it
    // would not answer.
    ASSERT_TRUE(AttachPhone(*agent, *phone));
    ASSERT_EQ(agent->SyncWritePB(), 1);
    EXPECT_TRUE(phone->Log().problems.empty()) << phone->Log().problems.front();
    // After the first session the anchors match, so the simulator must not have fallen back to a
    // slow sync.
    EXPECT_FALSE(phone->SlowSync());
    EXPECT_EQ(ds.items.size(), 5u);
    CSyncMLDB_CT stored;
    // A separate store object loads what the agent saved under the temporary home, checking that
    // the five items were written out and not only held in memory.
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_EQ(Data(stored).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileSession,
    ::testing::Values(SessionCase{"Originator", Make<CSyncMLAgent_Originator>(), 11, ""},
                      SessionCase{"K750i", Make<CSEK750I_SyncML_Agent>(), 11, ""},
                      SessionCase{"N80", Make<CNKN80_SyncML_Agent>(), 11, ""},
                      SessionCase{"MotoZ3", Make<CMotoZ3_SyncML_Agent>(), 11, ""},
                      SessionCase{"N73", Make<CNKN73_SyncML_Agent>(), 12, ""},
                      SessionCase{"E740", Make<CSSE740_SyncML_Agent>(), 11, "a2l2dTp0YXJu"},
                      SessionCase{"U600", Make<CU600_SyncML_Agent>(), 11, "UEFMT01BUjpaRVBIWVI="}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

// --- N73 -----------------------------------------------------------------------------

TEST(N73Profile, ConstructorCapsAndTheirCopies) {
    // These are the N73 limits set by its constructor: one Add and one Replace per message, five
    // Deletes, and a 16384-byte message size.
    Opened<CNKN73_SyncML_Agent> agent;
    EXPECT_EQ(agent.m_nMaxAddItem, 1);
    EXPECT_EQ(agent.m_nMaxReplaceItem, 1);
    EXPECT_EQ(agent.m_nMaxDeleteItem, 5);
    EXPECT_EQ(agent.m_nMaxMsgSize, 16384);
    CNKN73_SyncML_Agent copy(agent);
    Opened<CNKN73_SyncML_Agent> assigned;
    assigned.SetMaxDeleteItem(7);
    // Assigning through the base type must overwrite the 7 set just before with the copied value
    // 5, showing that the assignment carries the caps.
    static_cast<CNKN73_SyncML_Agent&>(assigned) = copy;
    EXPECT_EQ(assigned.m_nMaxDeleteItem, 5);
}

TEST(N73Profile, OneAddOrReplacePerMessageFiveDeletesAndDevInf12) {
    TempHome home;
    auto phone = MakePhone(Codec::Wbxml, 12);
    auto& ds = *phone->FindDatastore(kPhoneDb);
    // Nine cards let the test delete seven and change two, so both the delete cap of 5 and the
    // one-per-message Replace cap are exceeded.
    for (int i = 0; i < 9; ++i) ds.Add(Card(std::to_string(i)));
    Opened<CNKN73_SyncML_Agent> agent;
    SetAddresses(agent);
    ASSERT_TRUE(AttachPhone(agent, *phone));
    ASSERT_EQ(agent.SyncReadPB(), 1);
    // Its device information is a DevInf 1.2 document.
    EXPECT_NE(phone->Log().pcDeviceInfo.find("<VerDTD>1.2</VerDTD>"), std::string::npos)
        << phone->Log().pcDeviceInfo;

    const auto items = Data(agent.m_dbPB);
    int n = 0;
    for (const auto& [uid, data] : items) {
        if (n < 7) {
            // The first seven items in store order are deleted and the remaining two are modified.
            // The 7 deletes must split into 5 + 2 messages under the N73 cap.
            ASSERT_NE(agent.m_dbPB.DeleteItem(CxString(uid)), -1);
        } else {
            ASSERT_NE(agent.m_dbPB.ModifyItem(CxString(uid), Card("changed"), false), -1);
        }
        ++n;
    }
    // The three additions are sent one per message under the Add cap of 1.
    for (const char* name : {"a", "b", "c"}) agent.m_dbPB.AddItem(CxString(Card(name)));
    ASSERT_TRUE(AttachPhone(agent, *phone));
    ASSERT_EQ(agent.SyncWritePB(), 1);
    EXPECT_TRUE(phone->Log().problems.empty());
    std::vector<std::string> perMessage;
    for (const std::string& xml : PcMessages(*phone)) {
        const auto changes = ChangesOf(xml);
        // Messages without change commands, such as the alert, answers and closing message, are
        // left out, so only the change-carrying messages are listed.
        if (changes.empty()) continue;
        perMessage.push_back(changes.front().tag + " x" + std::to_string(changes.size()));
    }
    // Deletes come first, then Replaces, then Adds, and no message mixes kinds.
    EXPECT_EQ(perMessage, (std::vector<std::string>{"Delete x5", "Delete x2", "Replace x1", "Replace x1", "Add x1",
                                                    "Add x1", "Add x1"}));
    // The phone had 9 cards, lost 7 and gained 3, leaving 5.
    EXPECT_EQ(ds.items.size(), 5u);
}

// --- The zero-byte repair ----------------------------------------------------------------

struct PatchCase {
    const char* name;
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
};

// Builds a pattern, a two-byte length and 144 filler bytes. The repair reads only the first length
// byte, so the byte it inspects is 129 places after index 2, not the real last byte.
std::vector<unsigned char> TwoByteLength(bool zeroAtFirstByteDistance) {
    // Opaque length 0x81 0x10 (= 144): the repair takes 0x81 = 129 as the length.
    std::vector<unsigned char> bytes(4 + 144, 'x');
    bytes[0] = 0x4F;
    bytes[1] = 0xC3;
    bytes[2] = 0x81;
    bytes[3] = 0x10;
    bytes.back() = 0x00;                                   // the real last byte: not looked at
    // Index 2 + 0x81 = 131 is the byte the repair looks at. Only when it is zero is a change
    // expected.
    if (zeroAtFirstByteDistance) bytes[2 + 0x81] = 0x00;  // 129 places after the length byte
    return bytes;
}

// Takes a copy and returns it with one byte set to 0x0A, the value the repair writes in place of
// the zero.
std::vector<unsigned char> Patched(std::vector<unsigned char> bytes, std::size_t at) {
    bytes[at] = 0x0A;
    return bytes;
}

class SpecialPatch : public ::testing::TestWithParam<PatchCase> {};

TEST_P(SpecialPatch, ChangesOnlyTheLastOpaqueByte) {
    const PatchCase& c = GetParam();
    // The D830 and the U600 are each run on a fresh copy of the input. Both must give the same
    // output, since the U600 agent is used through a D830 pointer.
    for (int profile = 0; profile < 2; ++profile) {
        std::vector<unsigned char> bytes = c.in;
        // Only the 0x00 byte found at the length byte's index plus its value becomes 0x0A. For
        // {4F, C3, 03, 'a', 'b', 00}: 2 + 3 = 5, and byte 5 changes.
        std::unique_ptr<CSSD830_SyncML_Agent> agent = profile == 0 ? std::make_unique<CSSD830_SyncML_Agent>()
                                                                   : std::make_unique<CU600_SyncML_Agent>();
        agent->Special_Patch(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(bytes, c.out) << profile;
    }
    // The base agents leave the bytes alone.
    std::vector<unsigned char> bytes = c.in;
    CSyncMLAgent_Originator plain;
    plain.Special_Patch(bytes.data(), static_cast<int>(bytes.size()));
    // The plain originator must return the input unchanged for every case, including those the
    // D830 family changes.
    EXPECT_EQ(bytes, c.in);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, SpecialPatch,
    ::testing::Values(
        PatchCase{"ZeroTerminated", {0x4F, 0xC3, 0x03, 'a', 'b', 0x00}, {0x4F, 0xC3, 0x03, 'a', 'b', 0x0A}},
        PatchCase{"ThreeLetters", {0x4F, 0xC3, 0x03, 'a', 'b', 'c'}, {0x4F, 0xC3, 0x03, 'a', 'b', 'c'}},
        PatchCase{"EveryMatch",
                  {0x4F, 0xC3, 0x01, 0x00, 0x01, 0x4F, 0xC3, 0x02, 'z', 0x00},
                  {0x4F, 0xC3, 0x01, 0x0A, 0x01, 0x4F, 0xC3, 0x02, 'z', 0x0A}},
        PatchCase{"PatternAtTheEnd", {'a', 0x00, 0x4F, 0xC3}, {'a', 0x00, 0x4F, 0xC3}},
        PatchCase{"LengthPastTheEnd", {0x4F, 0xC3, 0x09, 'a', 0x00}, {0x4F, 0xC3, 0x09, 'a', 0x00}},
        // An empty opaque: the length byte itself is never changed.
        PatchCase{"EmptyOpaque", {0x4F, 0xC3, 0x00, 0x01}, {0x4F, 0xC3, 0x00, 0x01}},
        PatchCase{"TwoByteLength", TwoByteLength(true), Patched(TwoByteLength(true), 2 + 0x81)},
        PatchCase{"TwoByteLengthNoZero", TwoByteLength(false), TwoByteLength(false)}),
    [](const ::testing::TestParamInfo<PatchCase>& info) { return std::string(info.param.name); });

// A phone message in WBXML whose item data the phone ended with a zero byte.
std::string ZeroTerminatedWbxml() {
    const std::string xml =
        "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto>"
        "<SessionID>1</SessionID><MsgID>2</MsgID><Target><LocURI>PC</LocURI></Target><Source><LocURI>IMEI:1"
        "</LocURI></Source></SyncHdr><SyncBody><Sync><CmdID>1</CmdID><Add><CmdID>2</CmdID><Item><Source>"
        "<LocURI>7</LocURI></Source><Data><![CDATA[card#]]></Data></Item></Add></Sync><Final/></SyncBody></SyncML>";
    // Encodes the XML to WBXML so that the card text travels as an opaque with a length byte of 5.
    std::string bytes = ToWbxml(xml, false);
    // The last data byte '#' becomes the phone's zero terminator.
    const std::string opaque = std::string("\x4F\xC3\x05", 3) + "card#";
    // The search matches the pattern, the length 5 and the five text bytes together. This way only
    // the item's data is altered, not some other place where the same letters occur.
    const std::size_t at = bytes.find(opaque);
    // If the encoder laid the data out differently, the empty result makes the test's ASSERT_FALSE
    // fail instead of testing the wrong bytes.
    if (at == std::string::npos) return {};
    // Replaces the '#', the last of the five opaque bytes, with a zero. This is the byte the
    // repair is expected to turn into a newline.
    bytes[at + opaque.size() - 1] = '\0';
    return bytes;
}

template <class Agent>
std::string ReadThrough(const std::string& wire) {
    // The fake host hands over the queued wire message as the one incoming message the agent
    // reads.
    FakeHost served;
    served.incoming.push_back(wire);
    SSyncMLCallBack cb = served.CallBack();
    Opened<Agent> agent;
    EXPECT_EQ(agent.SetCallBack(&cb), 1);
    int len = 0;
    // The receive buffer comes from the agent itself. After ReadMsg, buf and len hold the decoded
    // text that is compared.
    unsigned char* buf = agent._PrepareRevBuf(len);
    // The failure text contains neither the repaired CDATA nor a closing tag, so a failed read
    // fails the positive checks.
    if (buf == nullptr || !agent.ReadMsg(buf, len)) return "(read failed)";
    return std::string(reinterpret_cast<char*>(buf), static_cast<std::size_t>(len));
}

TEST(ReceivedWbxml, ZeroTerminatedDataIsRepairedByTheD830FamilyAndTheZ3) {
    const std::string wire = ZeroTerminatedWbxml();
    ASSERT_FALSE(wire.empty());
    const std::string repaired = "<![CDATA[card\n]]>";
    EXPECT_NE(ReadThrough<CSSD830_SyncML_Agent>(wire).find(repaired), std::string::npos);
    EXPECT_NE(ReadThrough<CU600_SyncML_Agent>(wire).find(repaired), std::string::npos);
    EXPECT_NE(ReadThrough<CMotoZ3_SyncML_Agent>(wire).find(repaired), std::string::npos);
    // Without the repair the text ends at the phone's zero byte.
    const std::string plain = ReadThrough<CSEK750I_SyncML_Agent>(wire);
    EXPECT_EQ(plain.find(repaired), std::string::npos);
    // The zero byte cuts the decoded text short, so the closing SyncML tag never appears.
    EXPECT_EQ(plain.find("</SyncML>"), std::string::npos);
}

// --- Copies -----------------------------------------------------------------------------

TEST(ProfileCopies, CopiesKeepTheConfigurationAndWork) {
    Opened<CSSE740_SyncML_Agent> e740;
    SetAddresses(e740);
    e740.SetMaxDeleteItem(3);
    e740.SetInitCredential("eDp5");
    Opened<CSSE740_SyncML_Agent> copy;
    // The copy constructor builds a temporary, and copy assignment moves its settings into an
    // agent that has its protected members opened.
    static_cast<CSSE740_SyncML_Agent&>(copy) = CSSE740_SyncML_Agent(e740);
    EXPECT_EQ(copy.m_nMaxDeleteItem, 3);
    EXPECT_EQ(copy.GetInitCredential(), "eDp5");
    // The content type is set before the copied agent builds an initial message, to show the copy
    // can still do work after the assignment.
    copy.m_strCTType = "text/x-vcard";
    CSyncMLEmtSyncML doc;
    copy.DeclareSyncML(doc);
    EXPECT_EQ(copy.PrepareInitMsg(doc), 1);

    CSSZV30_SyncML_Agent zv30;
    zv30.SetMaxDeleteItem(4);
    Opened<CSSZV30_SyncML_Agent> zcopy;
    // Copy assignment from a live ZV30 agent must carry over its delete cap of 4.
    static_cast<CSSZV30_SyncML_Agent&>(zcopy) = zv30;
    EXPECT_EQ(zcopy.m_nMaxDeleteItem, 4);
}

}  // namespace
