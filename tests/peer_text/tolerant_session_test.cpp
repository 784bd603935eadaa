// Whole sessions of every agent class with a phone that writes what many clients write: the
// loose spelling (meta information without its namespace, quotes ', a DOCTYPE, indentation,
// comments, "<Final />", "]]>" split as "]]>]<![CDATA[]>"), SyncML 1.0, or item data in
// base64 (Format b64). The PC reads each as it reads the canonical spelling: it sees the
// phone's anchors (a phone that synced elsewhere gets a slow sync on first contact, so its
// items reach the PC), and afterwards both sides hold the same item texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_rig.h"
#include "support/temp_home.h"

namespace syncml::test {
namespace {

using sim::Codec;

enum class Style { Loose, Version10, Base64Items };

struct StyleCase {
    AgentCase agent;
    Codec codec;
    Style style;
};

std::vector<StyleCase> AllCases() {
    std::vector<StyleCase> cases;
    for (const AgentCase& a : AllAgents()) {
        for (Codec codec : {Codec::Wbxml, Codec::Xml}) {
            for (Style style : {Style::Loose, Style::Version10, Style::Base64Items}) cases.push_back({a, codec, style});
        }
    }
    return cases;
}

class Tolerant : public testing::TestWithParam<StyleCase> {};

TEST_P(Tolerant, ThePhonesSpellingReadsLikeTheCanonicalOne) {
    TempHome home;
    sim::PhoneConfig config;
    config.codec = GetParam().codec;
    config.version = GetParam().style == Style::Version10 ? 10 : GetParam().agent.version;
    config.spelling = GetParam().style == Style::Loose ? sim::Spelling::Loose : sim::Spelling::Canonical;
    config.base64Items = GetParam().style == Style::Base64Items;
    config.chunkSize = 1500;
    AgentRig rig(GetParam().agent, config);
    sim::Datastore& ds = rig.Datastore();

    // The phone synced with another PC before (anchor 42): its items are no changes of its
    // own, and only a slow sync brings them to this PC, which has never seen the phone.
    std::vector<std::string> all;
    for (const char* text : {"one ]]> <b>&amp;", "two \xC3\xA9", "three"}) {
        all.push_back(rig.Record(text));
        ds.Store(all.back());
    }
    all.push_back(rig.Record("large ]]>" + std::string(3000, 'y') + "]]>"));
    ds.Store(all.back());
    ds.lastAnchor = "42";
    EXPECT_EQ(rig.Run(), 1) << rig.Agent().GetLastErrorText() << testing::PrintToString(rig.Phone().Log().problems);
    EXPECT_TRUE(rig.Phone().SessionComplete());
    EXPECT_TRUE(rig.Phone().SlowSync());
    EXPECT_EQ(PcTexts(rig.Store()), Sorted(all));

    // Then a two-way sync: the anchors match, changes go both ways.
    all.push_back(rig.Record("phone new ]]>"));
    ds.Add(all.back());
    all.push_back(rig.Record("pc new ]]>"));
    rig.Store().AddItem(CxString(all.back()));
    EXPECT_EQ(rig.Run(), 1);
    EXPECT_TRUE(rig.Phone().SessionComplete());
    EXPECT_FALSE(rig.Phone().SlowSync());
    EXPECT_EQ(PhoneTexts(ds), Sorted(all));
    EXPECT_EQ(PcTexts(rig.Store()), Sorted(all));
}

std::string CaseName(const testing::TestParamInfo<StyleCase>& info) {
    static const char* const kStyles[] = {"loose", "v10", "b64"};
    return std::string(info.param.agent.name) + (info.param.codec == Codec::Xml ? "_xml_" : "_wbxml_") +
           kStyles[static_cast<int>(info.param.style)];
}

INSTANTIATE_TEST_SUITE_P(AllAgents, Tolerant, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace syncml::test
