// Item text that holds "]]>", markup, '&' and non-ASCII bytes travels whole through two
// sessions of every agent class, in both codecs and both directions, small and in chunks: after
// each session the phone and the PC hold exactly the same item texts. Raw mode too. Before the CDATA split
// such an item arrived cut, or the message could not be encoded or parsed at all.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/access.h"
#include "phone_sim.h"
#include "san_push.h"
#include "support/fake_environment.h"
#include "support/temp_home.h"
#include "syncml/agent_profiles.h"
#include "syncml/agent_server.h"

namespace {

using syncml::sim::Codec;
using syncml::sim::SimulatedPhone;

enum class Opening { ByPhone, ByPc, BySan };

struct AgentCase {
    const char* name;
    std::function<std::unique_ptr<CSyncMLAgent_Recipient>()> make;
    Opening opening;
    int version;    // the phone's SyncML version
    bool messages;  // the message store (SMS) instead of contacts
};

template <class Agent>
std::function<std::unique_ptr<CSyncMLAgent_Recipient>()> Make() {
    return [] { return std::make_unique<Agent>(); };
}

const AgentCase kAgents[] = {
    {"recipient", Make<CSyncMLAgent_Recipient>(), Opening::ByPhone, 11, false},
    {"generic", Make<CGenericDS_SyncML_Agent>(), Opening::ByPhone, 12, false},
    {"sszv30", Make<CSSZV30_SyncML_Agent>(), Opening::ByPhone, 11, false},
    {"ssd830", Make<CSSD830_SyncML_Agent>(), Opening::ByPhone, 11, false},
    {"u600", Make<CU600_SyncML_Agent>(), Opening::ByPc, 11, false},
    {"originator", Make<CSyncMLAgent_Originator>(), Opening::ByPc, 11, false},
    {"sek750i", Make<CSEK750I_SyncML_Agent>(), Opening::ByPc, 11, false},
    {"nkn80", Make<CNKN80_SyncML_Agent>(), Opening::ByPc, 11, false},
    {"motoz3", Make<CMotoZ3_SyncML_Agent>(), Opening::ByPc, 11, false},
    {"nkn73", Make<CNKN73_SyncML_Agent>(), Opening::ByPc, 12, false},
    {"sse740", Make<CSSE740_SyncML_Agent>(), Opening::ByPc, 11, false},
    {"ds_server", Make<CDS_Server_Agent>(), Opening::BySan, 12, false},
    {"nokia_message", Make<CNokia_Message_Agent>(), Opening::BySan, 12, true},
    {"nokia_message11", Make<CNokia_Message_Agent11>(), Opening::ByPc, 11, true},
};

struct TextCase {
    AgentCase agent;
    Codec codec;
    bool raw;  // raw mode: item data goes into the WBXML encoding byte for byte
};

std::vector<TextCase> AllCases() {
    std::vector<TextCase> cases;
    for (const AgentCase& a : kAgents) {
        for (Codec codec : {Codec::Wbxml, Codec::Xml}) cases.push_back({a, codec, false});
        cases.push_back({a, Codec::Wbxml, true});
    }
    return cases;
}

// A record of the store's kind whose text holds `text`.
std::string Record(bool messages, const std::string& text) {
    return messages ? "BEGIN:VMSG\r\nVERSION:1.1\r\nBEGIN:VBODY\r\n" + text + "\r\nEND:VBODY\r\nEND:VMSG\r\n"
                    : "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + text + "\r\nEND:VCARD\r\n";
}

// The hard texts: the CDATA close alone, doubled, at the ends, next to markup and references,
// in non-ASCII text.
const std::string kHard[] = {
    "]]>",
    "a]]>b<c/>&amp;&<![CDATA[x]]>",
    "]]]>>]]]]>>>",
    "M\xC3\xBCller ]]> Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC <tag attr=\"]]>\"/>",
    "ends with ]]",
    "> starts with it",
};

// Item texts of a store, sorted (the uids differ between the sides).
std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

std::vector<std::string> PcTexts(CSyncMLDB_CT& store) {
    std::vector<std::string> texts;
    int handle = 0;
    CxString text;
    for (int i = 0; store.GetItemByIndex(i, handle, text); ++i) {
        std::string t(text);
        if (!t.empty() && t.back() == '\0') t.pop_back();  // a parsed value's terminator
        texts.push_back(t);
    }
    return Sorted(texts);
}

std::vector<std::string> PhoneTexts(const syncml::sim::Datastore& ds) {
    std::vector<std::string> texts;
    for (const auto& [uid, text] : ds.items) texts.push_back(text);
    return Sorted(texts);
}

class ItemText : public testing::TestWithParam<TextCase> {};

TEST_P(ItemText, HardTextsTravelWholeBothWays) {
    const AgentCase& c = GetParam().agent;
    syncml::test::TempHome home;
    syncml::sim::PhoneConfig config;
    config.codec = GetParam().codec;
    config.version = c.version;
    config.chunkSize = 1500;
    SimulatedPhone phone(config);
    const char* uri = c.messages ? "./Messages" : "./contacts";
    auto& ds = c.messages ? phone.AddDatastore(uri, "text/x-vMessage", "1.1")
                          : phone.AddDatastore(uri, "text/x-vcard", "2.1");
    syncml::sim::SanPushPhone push(phone);

    std::unique_ptr<CSyncMLAgent_Recipient> agent = c.make();
    syncml::engine::Access::SetEnvironment(*agent, std::make_shared<syncml::test::FakeEnvironment>());
    agent->SetMaxObjSize(2000);
    agent->SetClientDevice("IMEI:350000000000001", "");
    agent->SetServerDevice("PC Suite", "");
    agent->SetClientDB(uri, "");
    agent->SetServerDB("./pcdb", "");
    if (GetParam().codec == Codec::Xml) agent->SetXMLCodec();
    if (GetParam().raw) agent->SetRawEncode();
    if (c.opening == Opening::BySan) {
        auto* server = dynamic_cast<CDS_Server_Agent*>(agent.get());
        ASSERT_NE(server, nullptr);
        server->GetSAN()->SetServerURI("PC Suite");
        server->GetSAN()->CreateSyncItem(206, c.messages ? 3 : 7, uri);
    }
    SSyncMLCallBack cb = c.opening == Opening::BySan ? push.CallBack() : phone.CallBack();
    ASSERT_EQ(agent->SetCallBack(&cb), 1);
    CSyncMLDB_CT& store = c.messages ? static_cast<CSyncMLDB_CT&>(agent->m_dbMessage) : agent->m_dbPB;
    auto run = [&] {
        if (c.opening == Opening::ByPhone) phone.BeginPhoneSession(uri);
        if (c.opening == Opening::ByPc) phone.BeginPcSession();
        return c.messages ? agent->SyncWriteMessage() : agent->SyncWritePB();
    };

    // First session (slow: the PC takes the phone's items): every hard text, and a large one
    // whose chunk borders fall inside "]]>".
    std::string large;
    while (large.size() < 4600) large += "]]>x]]]>>";
    std::vector<std::string> all;
    for (const std::string& text : kHard) all.push_back(ds.items[ds.Add(Record(c.messages, "phone " + text))]);
    all.push_back(ds.items[ds.Add(Record(c.messages, "phone large " + large))]);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_TRUE(phone.Log().problems.empty()) << testing::PrintToString(phone.Log().problems);
    EXPECT_EQ(PcTexts(store), Sorted(all));

    // Second session: the PC's hard texts reach the phone, large ones in chunks; the phone
    // changes one item to another hard text and adds one.
    for (const std::string& text : kHard) {
        all.push_back(Record(c.messages, "pc " + text));
        store.AddItem(CxString(all.back()));
    }
    all.push_back(Record(c.messages, "pc large " + large));
    store.AddItem(CxString(all.back()));
    const std::string first = ds.items.begin()->first;
    all.erase(std::find(all.begin(), all.end(), ds.items.begin()->second));
    all.push_back(Record(c.messages, "phone changed ]]>]]&gt;<![CDATA[ \xE2\x82\xAC"));
    ds.Replace(first, all.back());
    all.push_back(Record(c.messages, "phone new ]]>\xF0\x9F\x98\x80<&>" + large));
    ds.Add(all.back());
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_TRUE(phone.Log().problems.empty()) << testing::PrintToString(phone.Log().problems);
    EXPECT_EQ(PhoneTexts(ds), Sorted(all));
    EXPECT_EQ(PcTexts(store), Sorted(all));
}

INSTANTIATE_TEST_SUITE_P(AllAgents, ItemText, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<TextCase>& info) {
                             return std::string(info.param.agent.name) +
                                    (info.param.codec == Codec::Xml ? "_xml" : info.param.raw ? "_raw" : "_wbxml");
                         });

}  // namespace
