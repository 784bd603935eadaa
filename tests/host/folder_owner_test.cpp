// Without --per-phone a data folder is one phone's: serve refuses a second
// phone on it (Status 403 for its Alert, a log line that says what to do)
// and goes on serving the first; with --per-phone both are served.
#include <gtest/gtest.h>

#include <httplib.h>

#include "core/folders/folder_owner.h"
#include "host/http_phone.h"
#include "host/serve_fixture.h"
#include "phone_sim.h"

namespace {

using namespace std::chrono_literals;
using syncml::sim::SimulatedPhone;
using syncml::test::Drive;

class FolderOwner : public syncml::test::ServeFixture, public ::testing::WithParamInterface<bool> {
protected:
    // One session of a phone with one contact; the Alert's status code.
    int SyncPhone(const std::string& device) {
        httplib::Client client("127.0.0.1", Port());
        client.set_read_timeout(60, 0);
        SimulatedPhone phone;
        phone.Config().deviceId = device;
        phone.AddDatastore("./contacts", "text/x-vcard", "2.1")
            .Add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + device + "\r\nEND:VCARD\r\n");
        EXPECT_TRUE(phone.BeginPhoneSession("./contacts"));
        Drive(phone, client);
        for (const auto& s : phone.Log().statusesReceived) {
            if (s.cmd == "Alert") return s.code;
        }
        return 0;
    }
};

TEST_P(FolderOwner, SecondPhoneOnlyWithPerPhone) {
    const bool perPhone = GetParam();
    config_.perPhone = perPhone;
    Start();
    EXPECT_EQ(SyncPhone("IMEI:1"), 200);
    ASSERT_TRUE(WaitForLog("result=ok", 10s)) << ::testing::PrintToString(Log());
    EXPECT_EQ(SyncPhone("IMEI:2"), perPhone ? 200 : 403);
    if (!perPhone) {
        EXPECT_TRUE(WaitForLog("result=refused(the folder is synced with the phone IMEI:1; serve --per-phone", 10s))
            << ::testing::PrintToString(Log());
    }
    EXPECT_EQ(SyncPhone("IMEI:1"), 200);  // the first phone goes on
}

INSTANTIATE_TEST_SUITE_P(Modes, FolderOwner, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PerPhone" : "OneFolder"; });

TEST(FolderOwnerNote, ClaimedOnceKeptAndDamageFails) {
    syncml::test::TempHome home;
    const auto data = home.root() / "pc";
    std::string owner;
    EXPECT_EQ(syncml::host::ClaimFolder(data, "IMEI:1\tx", owner), syncml::host::FolderClaim::Yours);
    EXPECT_EQ(syncml::host::ClaimFolder(data, "IMEI:1\tx", owner), syncml::host::FolderClaim::Yours);
    EXPECT_EQ(syncml::host::ClaimFolder(data, "IMEI:2", owner), syncml::host::FolderClaim::Others);
    EXPECT_EQ(owner, "IMEI:1\tx");
    syncml::test::WriteFile(syncml::host::FolderOwnerPath(data), "bad%G1\n");
    EXPECT_EQ(syncml::host::ClaimFolder(data, "IMEI:1", owner), syncml::host::FolderClaim::Failed);
}

}  // namespace
