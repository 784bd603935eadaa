// An item's text is data, whatever it holds and however it travels: end tags of any command or
// of the body, "]]>", comments, processing instructions, a DOCTYPE, attribute-looking text,
// non-ASCII and '&' arrive in the store byte for byte, and the commands the PC carries out are
// those the phone sent, no more. Each text is sent in a CDATA section and as escaped text, in
// XML and in WBXML (where they become opaque data and an inline string), to the Recipient and
// to the generic agent; whole sessions take the texts both ways.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recipient_support.h"
#include "support/temp_home.h"
#include "syncml/agent_profiles.h"

using namespace syncml::test;

namespace {

const std::vector<std::string> kTexts = {
    // A contact's note that reads as the end of its Add and a Delete of another item.
    "x</Data></Item></Add><Delete><CmdID>90</CmdID><Item><Source><LocURI>p2</LocURI></Source></Item></Delete>"
    "<Add><CmdID>91</CmdID><Item><Source><LocURI>p3</LocURI></Source><Data>y",
    "a</Replace><Replace><CmdID>92</CmdID><Item><Source><LocURI>p2</LocURI></Source><Data>changed",
    "a</Sync><Sync><CmdID>7</CmdID><Add><CmdID>8</CmdID><Item><Source><LocURI>p4</LocURI></Source><Data>z</Data></Item></Add>",
    "a</SyncBody><SyncBody><Final/></SyncBody></SyncML><SyncML>b",
    "x]]>y]]]]>z]]",
    "<![CDATA[inner]]>",
    "a<!-- </Data></Item> -->b",
    "a<?pi </Data></Item>?>b",
    "<!DOCTYPE x [<!ENTITY e \"</Data>\">]>&e;",
    "<a b=\"</Data>\" c='</Item>'>",
    "BEGIN:VCARD\r\nN:Zo\xC3\xAB;\xE6\x97\xA5\xE6\x9C\xAC\r\nNOTE:\xF0\x9F\x98\x80\r\nEND:VCARD\r\n",
    "N:Tom & Jerry &amp; &lt;tj@x&gt; &#65;",
    "a < b > c & d",
};

enum class Form { kXmlCData, kXmlEscaped, kWbxmlOpaque, kWbxmlInline };
constexpr Form kForms[] = {Form::kXmlCData, Form::kXmlEscaped, Form::kWbxmlOpaque, Form::kWbxmlInline};

bool Escaped(Form f) { return f == Form::kXmlEscaped || f == Form::kWbxmlInline; }
bool Wbxml(Form f) { return f == Form::kWbxmlOpaque || f == Form::kWbxmlInline; }

const char* Name(Form f) {
    switch (f) {
        case Form::kXmlCData: return "XML CDATA";
        case Form::kXmlEscaped: return "XML escaped";
        case Form::kWbxmlOpaque: return "WBXML opaque";
        case Form::kWbxmlInline: return "WBXML inline string";
    }
    return "";
}

template <class Base>
class Opened : public Base {
public:
    using Base::m_pCurDB;
};

// The phone's client-phase message with a plain Add of p2 and the text in an Add of p1, as the
// agent's transport hands it on: WBXML goes through the encoder and back.
std::string ClientMessage(const std::string& text, Form form) {
    const std::string commands = PhoneCommand("Add", 2, PhoneItem("p2", "plain", false, Escaped(form))) +
                                 PhoneCommand("Add", 3, PhoneItem("p1", text, false, Escaped(form)));
    const std::string xml = PhoneMessage(2, PhoneSync(1, commands), true);
    if (!Wbxml(form)) return xml;
    const std::string wire = ToWbxml(xml);
    // The text travels whole as itself: one opaque datum or one inline string.
    EXPECT_NE(wire.find(text), std::string::npos);
    return FromWbxml(wire);
}

template <class A>
void ClientPhase(const std::string& text, Form form) {
    SCOPED_TRACE(std::string(Name(form)) + ": " + text);
    TempHome home;
    Opened<A> agent;
    agent.m_pCurDB = &agent.m_dbPB;
    std::string message = ClientMessage(text, form);
    CSyncMLEmtSyncML reply;
    bool done = false;
    ASSERT_EQ(agent.ParseSyncMsgClient(reinterpret_cast<unsigned char*>(message.data()),
                                       static_cast<int>(message.size()), reply, done),
              1);
    // One Status per command the phone sent: its header, the Sync and the two Adds, nothing else.
    std::vector<std::string> answered;
    CSyncMLEmtSyncBody* body = reply.GetSyncBody();
    ASSERT_NE(body, nullptr);
    for (int i = 0; i < body->GetCmdCount(); ++i) {
        if (std::string(body->GetCmd(i)->m_pTag) != "Status") continue;
        auto* status = static_cast<CSyncMLEmtStatus*>(body->GetCmd(i));
        answered.push_back(Text(status->m_pCmd.get()) + " " + Text(status->m_pCmdRef.get()) + " " +
                           std::to_string(status->GetDataInt()));
    }
    const std::vector<std::string> expected = {"SyncHdr 0 200", "Sync 1 200", "Add 2 201", "Add 3 201"};
    EXPECT_EQ(answered, expected);
    const std::map<std::string, std::string> store = {{"p1", text}, {"p2", "plain"}};
    EXPECT_EQ(Data(agent.m_dbPB), store);
}

class ItemText : public ::testing::TestWithParam<Form> {};

TEST_P(ItemText, ArrivesWholeAtTheRecipient) {
    for (const std::string& text : kTexts) ClientPhase<CSyncMLAgent_Recipient>(text, GetParam());
}

TEST_P(ItemText, ArrivesWholeAtTheGenericAgent) {
    for (const std::string& text : kTexts) ClientPhase<CGenericDS_SyncML_Agent>(text, GetParam());
}

// A whole session through the transport: the phone sends every text, in this form.
TEST_P(ItemText, PhoneToPcSession) {
    TempHome home;
    RecipientAgent agent;
    PhoneScript script;
    std::vector<PhoneScript::Change> changes;
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        const std::string uid = "p" + std::to_string(i);
        changes.push_back({"Add", uid, kTexts[i]});
        expected[uid] = kTexts[i];
    }
    script.clientMessages = {changes};
    script.escapedData = Escaped(GetParam());
    ScriptedPhone phone(script);
    phone.wbxml = Wbxml(GetParam());
    Attach(agent, phone);
    ASSERT_EQ(agent.SyncReadPB(), 1) << agent.GetLastErrorText();
    CSyncMLDB_CT stored;
    ASSERT_EQ(stored.Load(), 1);
    EXPECT_EQ(Data(stored), expected);
}

std::string TestName(const ::testing::TestParamInfo<Form>& info) {
    std::string name = Name(info.param);
    std::erase(name, ' ');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Forms, ItemText, ::testing::ValuesIn(kForms), TestName);

// The PC's items go out (as CDATA, opaque data in WBXML) and the phone receives each byte for
// byte, with no command more than the PC's Adds.
class OutgoingItemText : public ::testing::TestWithParam<bool> {};

TEST_P(OutgoingItemText, PcToPhoneSession) {
    TempHome home;
    RecipientAgent agent;
    {
        // A first session leaves a store the next one sends changes from.
        PhoneScript first;
        first.nextAnchor = "1000";
        ScriptedPhone phone(first);
        phone.wbxml = GetParam();
        Attach(agent, phone);
        ASSERT_EQ(agent.SyncReadPB(), 1);
    }
    for (const std::string& text : kTexts) agent.m_dbPB.AddItem(CxString(text));
    PhoneScript script;
    script.lastAnchor = "1000";
    script.nextAnchor = "2000";
    ScriptedPhone phone(script);
    phone.wbxml = GetParam();
    Attach(agent, phone);
    ASSERT_EQ(agent.SyncWritePB(), 1) << agent.GetLastErrorText();
    std::multiset<std::string> received, sent(kTexts.begin(), kTexts.end());
    for (const auto& [uid, data] : phone.items) received.insert(data);
    EXPECT_EQ(received, sent);
    for (const std::string& kinds : ChangeKinds(phone.sent)) EXPECT_TRUE(kinds.empty() || kinds == "Add") << kinds;
}

INSTANTIATE_TEST_SUITE_P(Codecs, OutgoingItemText, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Wbxml" : "Xml"; });

}  // namespace
