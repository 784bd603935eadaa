// The phone syncing two datastores in one session against a scripted PC: a sync
// Alert and a Sync for each, the PC's Syncs applied to the datastore their
// Target names, a Map for each; a datastore the PC does not serve (404) left
// out; a Sync of the PC for a datastore the phone does not sync refused.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc_script.h"

namespace syncml::sim::test {
namespace {

std::string PcSyncOf(int cmdId, const std::string& datastore, const std::string& commands) {
    return "<Sync><CmdID>" + std::to_string(cmdId) + "</CmdID><Target><LocURI>" + datastore +
           "</LocURI></Target><Source><LocURI>" + datastore + "</LocURI></Source>" + commands + "</Sync>";
}

class PhoneDatastores : public ::testing::TestWithParam<Codec> {
protected:
    void SetUp() override {
        phone.Config().codec = GetParam();
        phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add("card on the phone");
        phone.AddDatastore("./notes", "text/plain", "1.0").Add("note on the phone");
        ASSERT_TRUE(phone.BeginPhoneSession(std::vector<std::string>{"./contacts", "./notes"}));
    }
    // The PC's answer to the first message: Status `codes[i]` for the i-th sync Alert and,
    // for each accepted one, its own Alert 201 (commands of datastore i numbered from i * 10,000,000 + 1).
    XmlDocument Open(int contactsCode, int notesCode) {
        XmlDocument first, next;
        EXPECT_TRUE(pc.Take(first));
        const auto alerts = All(first.root, "Alert");
        EXPECT_EQ(alerts.size(), 2u);
        std::string body = PcStatus(1, 1, 0, "SyncHdr", 200) + PcStatus(2, 1, 1, "Alert", contactsCode) +
                           PcStatus(10000001, 1, 2, "Alert", notesCode);
        if (contactsCode == 200) body += PcAlert(3, 201);
        if (notesCode == 200) body += PcAlert(10000002, 201, "./notes", "./notes");
        EXPECT_TRUE(pc.Give(PcMessage(1, body, true)));
        pc.Take(next);
        return next;
    }
    static std::vector<std::string> SyncSources(const XmlDocument& doc) {
        std::vector<std::string> out;
        for (const XmlNode* s : All(doc.root, "Sync")) out.push_back(s->TextAt("Source/LocURI"));
        return out;
    }

    SimulatedPhone phone;
    ScriptedPc pc{phone};
};

TEST_P(PhoneDatastores, EachDatastoreHasItsAlertSyncAndMap) {
    const XmlDocument syncs = Open(200, 200);
    EXPECT_EQ(SyncSources(syncs), (std::vector<std::string>{"./contacts", "./notes"}));
    EXPECT_TRUE(syncs.root.Has("SyncBody/Final"));
    EXPECT_NE(phone.FindDatastore("./contacts")->nextAnchor, phone.FindDatastore("./notes")->nextAnchor);

    // The PC's Syncs, notes first: each change goes to the datastore its Sync names.
    const std::string body = PcStatus(10000003, 2, 0, "SyncHdr", 200) +
                             PcSyncOf(10000004, "./notes", PcChange("Add", 10000005, "n1", "note from the pc")) +
                             PcSyncOf(4, "./contacts", PcChange("Add", 5, "c1", "card from the pc"));
    ASSERT_TRUE(pc.Give(PcMessage(2, body, true)));
    XmlDocument closing;
    ASSERT_TRUE(pc.Take(closing));
    const auto statuses = StatusList(closing);
    for (const char* expected : {"Sync:10000004:200", "Add:10000005:201", "Sync:4:200", "Add:5:201"})
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), expected), statuses.end()) << expected;
    std::vector<std::string> maps;
    for (const XmlNode* m : All(closing.root, "Map"))
        maps.push_back(m->TextAt("Source/LocURI") + "<-" + m->TextAt("MapItem/Target/LocURI"));
    EXPECT_EQ(maps, (std::vector<std::string>{"./contacts<-c1", "./notes<-n1"}));
    const auto& notes = phone.FindDatastore("./notes")->items;
    const auto& contacts = phone.FindDatastore("./contacts")->items;
    EXPECT_EQ(notes.size(), 2u);
    EXPECT_EQ(contacts.size(), 2u);
    EXPECT_EQ(notes.rbegin()->second, "note from the pc");
    EXPECT_EQ(contacts.rbegin()->second, "card from the pc");
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
    EXPECT_TRUE(phone.SlowSync("./notes"));
    EXPECT_EQ(phone.PcMode("./notes"), 201);
}

TEST_P(PhoneDatastores, DatastoreThePcDoesNotServeIsLeftOut) {
    const XmlDocument syncs = Open(200, 404);
    EXPECT_EQ(SyncSources(syncs), std::vector<std::string>{"./contacts"});
    EXPECT_EQ(phone.Log().unserved, std::vector<std::string>{"./notes"});
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);

    // A Sync for a datastore the phone does not sync: it and its change are refused.
    const std::string body = PcStatus(4, 2, 0, "SyncHdr", 200) +
                             PcSyncOf(5, "./photos", PcChange("Add", 6, "p1", "a photo"));
    ASSERT_TRUE(pc.Give(PcMessage(2, body, true)));
    XmlDocument closing;
    ASSERT_TRUE(pc.Take(closing));
    const auto statuses = StatusList(closing);
    for (const char* expected : {"Sync:5:404", "Add:6:404"})
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), expected), statuses.end()) << expected;
    EXPECT_EQ(phone.Log().problems.size(), 1u);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_FALSE(phone.FindDatastore("./contacts")->lastAnchor.empty());
    EXPECT_TRUE(phone.FindDatastore("./notes")->lastAnchor.empty());
    EXPECT_EQ(phone.FindDatastore("./notes")->PendingChanges(), 1u);
}

TEST_P(PhoneDatastores, NoDatastoreServedFailsTheSession) {
    XmlDocument next;
    ASSERT_TRUE(pc.Take(next));
    const std::string body = PcStatus(1, 1, 0, "SyncHdr", 200) + PcStatus(2, 1, 1, "Alert", 404) +
                             PcStatus(3, 1, 2, "Alert", 404);
    ASSERT_TRUE(pc.Give(PcMessage(1, body, true)));
    EXPECT_FALSE(pc.Take(next));
    EXPECT_FALSE(phone.SessionComplete());
    EXPECT_EQ(phone.Log().unserved.size(), 2u);
    ASSERT_FALSE(phone.Log().problems.empty());
}

TEST(PhoneDatastoresOpen, RefusesUnknownRepeatedOrNoDatastore) {
    SimulatedPhone phone;
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    EXPECT_FALSE(phone.BeginPhoneSession(std::vector<std::string>{"./contacts", "./photos"}));
    EXPECT_FALSE(phone.BeginPhoneSession(std::vector<std::string>{"./contacts", "contacts"}));
    EXPECT_FALSE(phone.BeginPhoneSession(std::vector<std::string>{}));
    EXPECT_TRUE(phone.BeginPhoneSession(std::vector<std::string>{"contacts"}));
}

INSTANTIATE_TEST_SUITE_P(Codecs, PhoneDatastores, ::testing::Values(Codec::Xml, Codec::Wbxml),
                         [](const auto& info) { return info.param == Codec::Xml ? "Xml" : "Wbxml"; });

}  // namespace
}  // namespace syncml::sim::test
