// Item text that holds "]]>", markup, '&' and non-ASCII bytes travels whole through two
// sessions of every agent class, in both codecs and both directions, small and in chunks: after
// each session the phone and the PC hold exactly the same item texts. Raw mode too. Before the CDATA split
// such an item arrived cut, or the message could not be encoded or parsed at all.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_rig.h"
#include "support/temp_home.h"

namespace syncml::test {
namespace {

using sim::Codec;

struct TextCase {
    AgentCase agent;
    Codec codec;
    bool raw;  // raw mode: item data goes into the WBXML encoding byte for byte
};

std::vector<TextCase> AllCases() {
    std::vector<TextCase> cases;
    for (const AgentCase& a : AllAgents()) {
        for (Codec codec : {Codec::Wbxml, Codec::Xml}) cases.push_back({a, codec, false});
        cases.push_back({a, Codec::Wbxml, true});
    }
    return cases;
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

class ItemText : public testing::TestWithParam<TextCase> {};

TEST_P(ItemText, HardTextsTravelWholeBothWays) {
    TempHome home;
    sim::PhoneConfig config;
    config.codec = GetParam().codec;
    config.version = GetParam().agent.version;
    config.chunkSize = 1500;
    AgentRig rig(GetParam().agent, config, GetParam().raw);
    sim::SimulatedPhone& phone = rig.Phone();
    sim::Datastore& ds = rig.Datastore();
    CSyncMLDB_CT& store = rig.Store();
    auto run = [&] { return rig.Run(); };
    auto record = [&](const std::string& text) { return rig.Record(text); };

    // First session (slow: the PC takes the phone's items): every hard text, and a large one
    // whose chunk borders fall inside "]]>".
    std::string large;
    while (large.size() < 4600) large += "]]>x]]]>>";
    std::vector<std::string> all;
    for (const std::string& text : kHard) all.push_back(ds.items[ds.Add(record("phone " + text))]);
    all.push_back(ds.items[ds.Add(record("phone large " + large))]);
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_TRUE(phone.Log().problems.empty()) << testing::PrintToString(phone.Log().problems);
    EXPECT_EQ(PcTexts(store), Sorted(all));

    // Second session: the PC's hard texts reach the phone, large ones in chunks; the phone
    // changes one item to another hard text and adds one.
    for (const std::string& text : kHard) {
        all.push_back(record("pc " + text));
        store.AddItem(CxString(all.back()));
    }
    all.push_back(record("pc large " + large));
    store.AddItem(CxString(all.back()));
    const std::string first = ds.items.begin()->first;
    all.erase(std::find(all.begin(), all.end(), ds.items.begin()->second));
    all.push_back(record("phone changed ]]>]]&gt;<![CDATA[ \xE2\x82\xAC"));
    ds.Replace(first, all.back());
    all.push_back(record("phone new ]]>\xF0\x9F\x98\x80<&>" + large));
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
}  // namespace syncml::test
