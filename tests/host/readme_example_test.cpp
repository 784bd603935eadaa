// The README's host example: the file compiled here is the README's code
// block word for word, and it runs sessions against the simulated phone.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "phone_sim.h"
#include "support/temp_home.h"
#include "syncml/syncml.h"

// Defined by readme_example.cpp, which is built into this test; the two functions below supply the
// transport that file only declares.
int SyncContacts(void* link);

// The example's transport, here the simulated phone.
int SendToPhone(void* link, unsigned char* data, int len, const char* contentType) {
    // `link` is the SimulatedPhone passed to SyncContacts, so each message goes straight to or
    // from it.
    return syncml::sim::SimulatedPhone::Send(link, data, len, contentType);
}
int ReceiveFromPhone(void* link, unsigned char* buf, int* len, const char* contentType) {
    return syncml::sim::SimulatedPhone::Receive(link, buf, len, contentType);
}

namespace {

// An unreadable file yields an empty string rather than an error.
std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ReadmeExample, IsTheCodeBlockOfTheReadme) {
    const std::string readme = Text(SYNCML_SOURCE_DIR "/README.md");
    const std::string example = Text(SYNCML_SOURCE_DIR "/tests/host/readme_example.cpp");
    ASSERT_FALSE(example.empty());
    // The match is byte for byte between the fences, so any edit to the example must be copied
    // into README.md as well.
    EXPECT_NE(readme.find("```cpp\n" + example + "```\n"), std::string::npos)
        << "README.md must carry tests/host/readme_example.cpp as a ```cpp block";
    int lines = 0;
    for (char c : example) lines += c == '\n';
    EXPECT_LE(lines, 32);
}

// The first session finds no saved store and takes both cards. The second runs after the phone
// gains a third card; it must not be a slow sync, and every Alert must be answered 200.
TEST(ReadmeExample, TakesThePhonesContactsThenSyncsIncrementally) {
    syncml::test::TempHome home;
    syncml::sim::SimulatedPhone phone;
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    contacts.Add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nEND:VCARD\r\n");
    contacts.Add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Roe;Richard\r\nEND:VCARD\r\n");
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ASSERT_EQ(SyncContacts(&phone), 0);
    EXPECT_TRUE(phone.SessionComplete());
    // Reads back what the session saved, separately from the agent's own database.
    CSyncMLDB_CT store;
    ASSERT_EQ(store.Load(), 1);
    EXPECT_EQ(store.GetItemCount(), 2);

    contacts.Add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Poe;Edgar\r\nEND:VCARD\r\n");
    ASSERT_TRUE(phone.BeginPhoneSession("./contacts"));
    ASSERT_EQ(SyncContacts(&phone), 0);
    EXPECT_FALSE(phone.SlowSync());
    for (const auto& s : phone.Log().statusesReceived) {
        if (s.cmd == "Alert") {
            EXPECT_EQ(s.code, 200);
        }
    }
    ASSERT_EQ(store.Load(), 1);
    EXPECT_EQ(store.GetItemCount(), 3);
}

}  // namespace
