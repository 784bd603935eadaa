// The OBEX `sync` path takes a card's text as data, whatever it holds: notes that read as end
// tags of the item, its command, the Sync or the body, "]]>", comments, processing
// instructions, a DOCTYPE and attribute-looking text arrive whole on the PC and on the phone,
// and the PC keeps exactly the cards of both sides (nothing deleted, nothing added besides).
#include <gtest/gtest.h>

#include <vector>

#include "obex_phone_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace syncml::host;
using namespace syncml::host::test;
using syncml::test::TempHome;

const std::vector<std::string> kNotes = {
    "x</Data></Item></Add><Delete><CmdID>90</CmdID><Item><Source><LocURI>1</LocURI></Source></Item></Delete><Add>"
    "<CmdID>91</CmdID><Item><Source><LocURI>9</LocURI></Source><Data>y",
    "a</Sync><Sync><CmdID>7</CmdID><Add><CmdID>8</CmdID><Item><Data>z</Data></Item></Add>",
    "a</SyncBody></SyncML>b",
    "x]]>y]]]]>z<![CDATA[w",
    "a<!-- </Data> -->b<?pi </Item>?>",
    "<!DOCTYPE x><a b=\"</Data>\">",
    "Tom &amp; Jerry & \xC3\xA9\xE6\x97\xA5",
};

std::string Card(const std::string& name, const std::string& note) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\nNOTE:" + note + "\r\nEND:VCARD\r\n";
}

class ObexItemText : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(ObexItemText, NotesArriveWholeBothWays) {
    TempHome home;
    const fs::path data = home.root() / "pc";
    syncml::sim::PhoneConfig config;
    config.version = GetParam().second;
    PhoneOverObex phone(config);
    ASSERT_TRUE(phone.Listening());
    std::multiset<std::string> expected;
    for (std::size_t i = 0; i < kNotes.size(); ++i) {
        const std::string onPhone = Card("Phone;" + std::to_string(i), kNotes[i]);
        phone.Phone().Phone().FindDatastore("./contacts")->Add(onPhone);
        expected.insert(Canonical(onPhone));
    }
    auto sync = [&]() {
        PhoneSyncOptions o;
        std::string error;
        o.address = phone.Address();
        o.profile = FindPcProfile(GetParam().first, error);
        EXPECT_NE(o.profile, nullptr) << error;
        o.data = data;
        o.datastores.push_back({"contacts", "./contacts"});
        PhoneSyncResult result;
        EXPECT_TRUE(RunPhoneSync(o, {}, result, error)) << error;
        phone.Phone();
        ASSERT_EQ(result.datastores.size(), 1u);
        EXPECT_TRUE(result.datastores[0].ok) << result.datastores[0].error;
    };
    sync();
    EXPECT_EQ(FolderItems(data / "contacts"), expected);

    // The PC's own cards with the same notes go to the phone.
    fs::create_directories(data / "contacts");
    for (std::size_t i = 0; i < kNotes.size(); ++i) {
        const std::string onPc = Card("Pc;" + std::to_string(i), kNotes[i]);
        syncml::test::WriteFile(data / "contacts" / ("pc-" + std::to_string(i) + ".vcf"), onPc);
        expected.insert(Canonical(onPc));
    }
    sync();
    EXPECT_EQ(FolderItems(data / "contacts"), expected);
    EXPECT_EQ(PhoneItems(*phone.Phone().Phone().FindDatastore("./contacts")), expected);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ObexItemText,
                         ::testing::Values(std::make_pair("originator", 11), std::make_pair("n73", 12)),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
