// The flows of real standard clients against CDS_Session_Server with three
// datastore agents: each flow completes a first slow sync and then a two-way
// sync with changes on both sides, every datastore ending in step, and the
// phone's messages show the flow really happened.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "server/phone_datastores.h"

namespace {

using syncml::sim::Codec;
using syncml::sim::PhoneConfig;
using syncml::sim::SessionLog;
using syncml::test::Item;

// The number of the phone's messages whose text holds `text`.
int PhoneMessagesWith(const SessionLog& log, const std::string& text) {
    int n = 0;
    for (const auto& m : log.messages) n += m.fromPhone && m.xml.find(text) != std::string::npos ? 1 : 0;
    return n;
}

struct Flow {
    const char* name;
    std::function<void(PhoneConfig&)> set;
    // What the messages of a session in this flow show (both sessions are checked).
    std::function<void(const SessionLog&)> check;
};

const Flow kFlows[] = {
    {"Alert222AfterFinal",
     [](PhoneConfig& c) { c.alert222AfterFinal = true; },
     [](const SessionLog& log) {
         // The phone answers a final message of the PC once with Alert 222 and no Final;
         // only its closing message (the last) maps.
         bool pcFinal = false;
         int asked = 0, maps = 0, lastMaps = 0;
         for (const auto& m : log.messages) {
             const bool final = m.xml.find("<Final") != std::string::npos;  // "<Final/>", "<Final></Final>"
             if (!m.fromPhone) {
                 pcFinal = final;
                 continue;
             }
             if (pcFinal && !final && m.xml.find("<Data>222</Data>") != std::string::npos) ++asked;
             lastMaps = m.xml.find("<Map>") != std::string::npos ? 1 : 0;
             maps += lastMaps;
         }
         EXPECT_EQ(asked, 1);
         EXPECT_EQ(maps, lastMaps);
     }},
    {"BareMetinfXml",
     [](PhoneConfig& c) {
         c.bareMetinf = true;
         c.codec = Codec::Xml;
     },
     [](const SessionLog& log) {
         EXPECT_EQ(PhoneMessagesWith(log, "syncml:metinf"), 0);
         EXPECT_GT(PhoneMessagesWith(log, "<Anchor>"), 0);
         EXPECT_GT(PhoneMessagesWith(log, "<Type>"), 0);
     }},
    {"BareMetinfWbxml", [](PhoneConfig& c) { c.bareMetinf = true; },
     [](const SessionLog& log) { EXPECT_EQ(PhoneMessagesWith(log, "syncml:metinf"), 0); }},
    {"Base64Items", [](PhoneConfig& c) { c.base64Items = true; },
     [](const SessionLog& log) { EXPECT_GT(PhoneMessagesWith(log, "<Format xmlns=\"syncml:metinf\">b64</Format>"), 0); }},
    {"SyncML10Wbxml", [](PhoneConfig& c) { c.version = 10; },
     [](const SessionLog& log) {
         for (const auto& m : log.messages) {
             EXPECT_NE(m.xml.find("<VerDTD>1.0</VerDTD>"), std::string::npos) << m.xml.substr(0, 300);
             EXPECT_NE(m.xml.find("<VerProto>SyncML/1.0</VerProto>"), std::string::npos);
             EXPECT_NE(m.xml.find("SYNCML1.0"), std::string::npos);
         }
     }},
    {"SyncML10Xml",
     [](PhoneConfig& c) {
         c.version = 10;
         c.codec = Codec::Xml;
     },
     [](const SessionLog& log) {
         for (const auto& m : log.messages) {
             EXPECT_NE(m.xml.find("syncml:SYNCML1.0"), std::string::npos) << m.xml.substr(0, 300);
             EXPECT_NE(m.xml.find("<VerDTD>1.0</VerDTD>"), std::string::npos);
         }
     }},
};

// Each flow with the three datastores, and with contacts alone (the agent then speaks to the phone
// directly).
class DsSessionFlows : public syncml::test::PhoneDatastores,
                       public ::testing::WithParamInterface<std::tuple<Flow, int>> {
protected:
    const Flow& flow() const { return std::get<0>(GetParam()); }
};

TEST_P(DsSessionFlows, SlowThenTwoWayConverge) {
    sides.resize(static_cast<std::size_t>(std::get<1>(GetParam())));
    flow().set(phone.Config());
    const char* names[] = {"card", "event", "note"};
    for (std::size_t i = 0; i < sides.size(); ++i) {
        for (int n = 0; n < 6; ++n) Pc(i).AddItem(CxString(Item(std::string("pc ") + names[i], n)));
        for (int n = 0; n < 3; ++n) phone.FindDatastore(sides[i].uri)->Add(Item(std::string("phone ") + names[i], n));
    }
    ASSERT_EQ(Session(), 1);
    EXPECT_TRUE(phone.SessionComplete());
    ExpectNoProblems();
    ExpectConverged();
    ExpectStatusesPerDatastore();
    flow().check(phone.Log());

    for (std::size_t i = 0; i < sides.size(); ++i) {
        syncml::sim::Datastore& ds = *phone.FindDatastore(sides[i].uri);
        ds.Add(Item(std::string("new phone ") + names[i], 1));
        ASSERT_TRUE(ds.Replace(ds.items.begin()->first, Item(std::string("changed on phone ") + names[i], 2)));
        Pc(i).AddItem(CxString(Item(std::string("new pc ") + names[i], 3)));
    }
    ASSERT_EQ(Session(), 1);
    EXPECT_TRUE(phone.SessionComplete());
    ExpectNoProblems();
    ExpectConverged();
    for (const auto& side : sides) EXPECT_EQ(phone.PcMode(side.uri), 200) << side.uri;
    flow().check(phone.Log());
}

INSTANTIATE_TEST_SUITE_P(Flows, DsSessionFlows, ::testing::Combine(::testing::ValuesIn(kFlows), ::testing::Values(3, 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == 1 ? "OneDatastore" : "ThreeDatastores");
                         });

}  // namespace
