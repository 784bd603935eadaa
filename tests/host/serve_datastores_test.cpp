// `serve` end to end with a phone that syncs its contacts, calendar and notes in
// one HTTP session: every folder takes the phone's items, the phone takes every
// folder's, each datastore is logged with its own mode, and a later session
// carries the changes made on both sides.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/folders/item_form.h"
#include "host/http_phone.h"
#include "host/serve_fixture.h"
#include "phone_sim.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using syncml::sim::Codec;
using syncml::sim::Datastore;
using syncml::sim::SimulatedPhone;
using syncml::test::Drive;
using syncml::test::ReadFile;
using syncml::test::WriteFile;

std::string Card(const std::string& name) { return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + name + "\r\nEND:VCARD\r\n"; }
std::string Event(const std::string& what) {
    return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:" + what +
           "\r\nDTSTART:20261213T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class ServeDatastores : public syncml::test::ServeFixture, public ::testing::WithParamInterface<Codec> {
protected:
    void SetUp() override {
        ServeFixture::SetUp();
        for (const char* folder : {"contacts", "calendar", "notes"}) fs::create_directories(Data() / folder);
    }
    // The texts of the folder's files, and of the phone datastore's items, sorted.
    std::vector<std::string> Folder(const std::string& folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(Data() / folder)) out.push_back(ReadFile(e.path()));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Texts of a datastore by field (the folder keeps the PC's form of the phone's items), sorted.
    static std::vector<std::string> ByField(const char* datastore, std::vector<std::string> texts) {
        for (auto& t : texts) {
            std::string key = syncml::host::FieldKey(*syncml::host::FindDatastore(datastore), t);
            if (!key.empty()) t = std::move(key);
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    static std::vector<std::string> Items(const Datastore& ds) {
        std::vector<std::string> out;
        for (const auto& [uid, data] : ds.items) out.push_back(data);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_P(ServeDatastores, ContactsCalendarAndNotesInOneSession) {
    WriteFile(Data() / "contacts" / "ada.vcf", Card("Lovelace;Ada"));
    WriteFile(Data() / "calendar" / "launch.ics", Event("Launch"));
    WriteFile(Data() / "notes" / "todo.txt", "buy milk");
    Start();
    httplib::Client client("127.0.0.1", Port());
    client.set_read_timeout(30, 0);

    SimulatedPhone phone;
    phone.Config().codec = GetParam();
    Datastore& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    Datastore& calendar = phone.AddDatastore("./calendar", "text/x-vcalendar", "1.0");
    Datastore& notes = phone.AddDatastore("./notes", "text/plain", "1.0");
    contacts.Add(Card("Moreau;Lucie"));
    calendar.Add(Event("Dentist"));
    notes.Add("call the plumber");
    const std::vector<std::string> all{"./contacts", "./calendar", "./notes"};

    // First session: slow for each datastore; both sides end with both items.
    ASSERT_TRUE(phone.BeginPhoneSession(all));
    const auto first = Drive(phone, client);
    EXPECT_TRUE(first.closingAcknowledged);
    EXPECT_TRUE(phone.SessionComplete()) << ::testing::PrintToString(phone.Log().problems);
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
    for (const char* name : {"contacts", "calendar", "notes"}) {
        ASSERT_TRUE(WaitForLog(std::string("datastore=") + name + " mode=slow result=ok sent=1 received=1", 5s))
            << ::testing::PrintToString(Log());
    }
    EXPECT_EQ(ByField("contacts", Folder("contacts")), ByField("contacts", Items(contacts)));
    EXPECT_EQ(ByField("calendar", Folder("calendar")), ByField("calendar", Items(calendar)));
    EXPECT_EQ(Folder("notes"), Items(notes));
    EXPECT_EQ(notes.items.size(), 2u);

    // Second session: a change on the phone in one datastore, a new file on the PC in another.
    ASSERT_TRUE(calendar.Replace(calendar.items.begin()->first, Event("Dentist, moved")));
    WriteFile(Data() / "notes" / "later.txt", "water the plants");
    ASSERT_TRUE(phone.BeginPhoneSession(all));
    Drive(phone, client);
    EXPECT_TRUE(phone.SessionComplete());
    EXPECT_TRUE(phone.Log().problems.empty()) << ::testing::PrintToString(phone.Log().problems);
    ASSERT_TRUE(WaitForLog("datastore=notes mode=two-way result=ok sent=1 received=0", 5s)) << ::testing::PrintToString(Log());
    ASSERT_TRUE(WaitForLog("datastore=calendar mode=two-way result=ok sent=0 received=1", 5s))
        << ::testing::PrintToString(Log());
    EXPECT_EQ(ByField("contacts", Folder("contacts")), ByField("contacts", Items(contacts)));
    EXPECT_EQ(ByField("calendar", Folder("calendar")), ByField("calendar", Items(calendar)));
    EXPECT_EQ(Folder("notes"), Items(notes));
    EXPECT_EQ(notes.items.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ServeDatastores, ::testing::Values(Codec::Wbxml, Codec::Xml),
                         [](const auto& info) { return info.param == Codec::Xml ? "Xml" : "Wbxml"; });

}  // namespace
