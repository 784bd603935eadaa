// `serve` with a folder per phone, through SyncServer::Answer (no sockets):
// which sessions run at once and which are refused, and which folder each
// phone's session uses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/http/sync_server.h"
#include "host/resp_uri.h"
#include "phone_sim.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using syncml::host::HttpAnswer;
using syncml::host::ServeConfig;
using syncml::host::SyncServer;
using syncml::sim::SimulatedPhone;

std::unique_ptr<SimulatedPhone> MakePhone(const std::string& id, const std::string& card) {
    syncml::sim::PhoneConfig config;
    config.deviceId = id;
    config.codec = syncml::sim::Codec::Xml;
    auto phone = std::make_unique<SimulatedPhone>(config);
    phone->AddDatastore("./contacts", "text/x-vcard", "2.1").Add(card);
    return phone;
}

// Where each phone posts next: its session's address, once the server named it.
std::map<const SimulatedPhone*, std::string> g_paths;

// The phone's next message, posted where the server's last answer to it said;
// the answer goes back to the phone when it is one.
HttpAnswer Post(SyncServer& server, SimulatedPhone& phone) {
    std::string& path = g_paths.try_emplace(&phone, "/sync").first->second;
    std::vector<unsigned char> buf(1 << 18);
    int len = static_cast<int>(buf.size());
    const char* type = syncml::sim::ContentTypeOf(phone.Config().codec);
    if (!SimulatedPhone::Receive(&phone, buf.data(), &len, type)) return {0, "the phone has nothing to say", ""};
    HttpAnswer a = server.Answer({type, std::string(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len)),
                                  "127.0.0.1", path, "", false});
    if (a.status == 200) {
        path = syncml::test::NextPath(a.body, path);
        SimulatedPhone::Send(&phone, reinterpret_cast<unsigned char*>(a.body.data()), static_cast<int>(a.body.size()),
                             type);
    }
    return a;
}

// Posts until the phone has completed its session and its closing message was answered.
bool Complete(SyncServer& server, SimulatedPhone& phone) {
    for (int i = 0; i < 20; ++i) {
        const bool closing = phone.SessionComplete();
        if (Post(server, phone).status != 200) return false;
        if (closing) {
            g_paths.erase(&phone);  // its next session starts at the server's URL
            return true;
        }
    }
    return false;
}

// Whether the refusal the phone got names status 503 for its Alert.
bool Refused503(SimulatedPhone& phone) {
    for (const auto& s : phone.Log().statusesReceived) {
        if (s.cmd == "Alert" && s.code == 503) return true;
    }
    return false;
}

struct Case {
    const char* name;
    bool perPhone;
    int maxSessions;
    const char* secondPhone;  // the phone that asks while the first one's session runs
    bool secondServed;
    bool firstGoesOn;  // else the first session has ended (as a failure)
};

const Case kCases[] = {
    {"one at a time by default", false, 8, "IMEI:2", false, true},
    {"another phone is served at once", true, 8, "IMEI:2", true, true},
    // A phone starts a new session only once it has given up its last one.
    {"the same phone's new session ends its given-up one", true, 8, "IMEI:1", true, false},
    {"no place left", true, 1, "IMEI:2", false, true},
};

TEST(ServePerPhone, WhoIsServedWhileASessionRuns) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        syncml::test::TempHome home;
        ServeConfig config;
        config.data = home.root() / "pc";
        config.perPhone = c.perPhone;
        config.maxSessions = c.maxSessions;
        config.idleTimeout = 10s;
        SyncServer server(config);
        std::string error;
        ASSERT_TRUE(server.Prepare(error)) << error;

        auto first = MakePhone("IMEI:1", "BEGIN:VCARD\r\nN:First\r\nEND:VCARD\r\n");
        first->BeginPhoneSession("./contacts");
        ASSERT_EQ(Post(server, *first).status, 200);  // its session now waits for its next message

        auto second = MakePhone(c.secondPhone, "BEGIN:VCARD\r\nN:Second\r\nEND:VCARD\r\n");
        second->BeginPhoneSession("./contacts");  // begun twice: a session id of its own
        second->BeginPhoneSession("./contacts");
        ASSERT_EQ(Post(server, *second).status, 200);
        EXPECT_EQ(Refused503(*second), !c.secondServed);
        if (c.secondServed) {
            EXPECT_TRUE(Complete(server, *second));
        }
        EXPECT_EQ(Complete(server, *first), c.firstGoesOn);
    }
}

TEST(ServePerPhone, PhonesWhoseNamesLookAlikeGetFoldersOfTheirOwn) {
    syncml::test::TempHome home;
    ServeConfig config;
    config.data = home.root() / "pc";
    config.perPhone = true;
    config.idleTimeout = 10s;
    SyncServer server(config);
    std::string error;
    ASSERT_TRUE(server.Prepare(error)) << error;
    // "IMEI_1-5bd86f98" is the folder name "IMEI:1" gets: an address may not take it.
    const std::vector<std::string> ids = {"IMEI:1", "IMEI_1", "IMEI/1", "../IMEI_1", "IMEI_1-5bd86f98"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto phone = MakePhone(ids[i], "BEGIN:VCARD\r\nN:Phone " + std::to_string(i) + "\r\nEND:VCARD\r\n");
        phone->BeginPhoneSession("./contacts");
        ASSERT_TRUE(Complete(server, *phone)) << ids[i];
    }
    // The folders are written once the agent is done: wait for the sessions to end.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (server.SessionsEnded() < static_cast<int>(ids.size()) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(server.SessionsEnded(), static_cast<int>(ids.size()));
    // A folder each, inside the data folder with one card; none of them hidden or outside.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(config.data)) {
        names.push_back(e.path().filename().string());
        EXPECT_NE(names.back()[0], '.');
        int cards = 0;
        for (const auto& f : fs::directory_iterator(e.path() / "contacts")) cards += f.is_regular_file();
        EXPECT_EQ(cards, 1) << e.path();
    }
    EXPECT_EQ(names.size(), ids.size()) << ::testing::PrintToString(names);
    EXPECT_FALSE(fs::exists(home.root() / "IMEI_1"));
}

}  // namespace
