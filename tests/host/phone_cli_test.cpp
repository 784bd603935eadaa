// `syncml-host sync` and `syncml-host phone` as processes: the simulated
// phone listening on loopback TCP or on a pseudo-terminal, `sync` with its
// summary, JSON and device information, the profile list, and the errors of a
// bad command line or an unreachable phone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <vector>

#include "phone_process.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using syncml::host::test::PhoneProcess;
using syncml::host::test::RunTool;
using syncml::host::test::ToolResult;
using syncml::test::ReadFile;

// Each test gets its own temporary home; the tool runs in it and the PC folders live under it.
class PhoneCli : public ::testing::Test {
protected:
    // Quoted for the shell (built by appending: g++ 12 warns falsely on "'" + string).
    std::string Dir(const std::string& name) const {
        std::string quoted(1, '\'');
        return quoted.append((home_.root() / name).string()).append(1, '\'');
    }
    fs::path Path(const std::string& name) const { return home_.root() / name; }

    syncml::test::TempHome home_;
};

// The phone process serves a folder holding one card; port 0 lets the system choose, and Address()
// reports the port actually bound.
TEST_F(PhoneCli, SyncWithThePhoneOverTcpShowsTheSummaryAndTheDevice) {
    fs::create_directories(Path("phone/contacts"));
    syncml::test::WriteFile(Path("phone/contacts/a.vcf"), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Cli;Ada\r\nEND:VCARD\r\n");
    PhoneProcess phone({"--obex", "tcp:127.0.0.1:0", "--data", Path("phone").string()});
    // rfind with position 0 only matches at the start, so this is a prefix check.
    ASSERT_EQ(phone.Address().rfind("tcp:127.0.0.1:", 0), 0u) << phone.Address();

    // Two datastores in one run: contacts by its default URI, calendar with the URI given after
    // '='.
    ToolResult r = RunTool(home_.root(), "sync --json --phone " + phone.Address() + " --data " + Dir("pc") +
                                             " --datastore contacts --datastore calendar=./calendar");
    ASSERT_EQ(r.code, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["profile"], "originator");
    EXPECT_EQ(j["ok"], true);
    ASSERT_EQ(j["datastores"].size(), 2u);
    // Exactly the one card from the phone's folder is written into the PC's contacts folder.
    EXPECT_EQ(j["datastores"][0]["received"]["written"], 1);
    EXPECT_EQ(j["device"]["model"], "PhoneSim");
    EXPECT_EQ(j["device"]["datastores"].size(), 2u);  // one per session, merged
    EXPECT_TRUE(fs::exists(Path("pc/.syncml-host/devinf/contacts.xml")));
}

TEST_F(PhoneCli, SyncThroughAModemPortOfThePhone) {
    PhoneProcess phone({"--obex", "pty", "--syncml", "1.2"});
    // A pseudo-terminal phone reports a tty:/dev/ address instead of a TCP one.
    ASSERT_EQ(phone.Address().rfind("tty:/dev/", 0), 0u) << phone.Address();
    // The n73 profile matches the phone started with SyncML 1.2; with no --data the phone serves
    // its sample contacts.
    ToolResult r = RunTool(home_.root(), "sync --json --profile n73 --phone " + phone.Address() + " --data " + Dir("pc"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json::parse(r.out)["datastores"][0]["received"]["written"], 2);  // the sample contacts
}

TEST_F(PhoneCli, ACutLinkFailsTheRunAndTheNextRunSucceeds) {
    // --drop-at 3 makes the phone cut the link at the third transfer of the session.
    PhoneProcess cut({"--obex", "tcp:127.0.0.1:0", "--drop-at", "3"});
    ToolResult r = RunTool(home_.root(), "sync --phone " + cut.Address() + " --data " + Dir("pc"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("syncml-host sync: error: contacts: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("link to the phone was lost"), std::string::npos) << r.err;
    // The failed session leaves no index behind; only the following run with an uncut link creates
    // it.
    EXPECT_FALSE(fs::exists(Path("pc/.syncml-host/contacts.index")));
    PhoneProcess whole({"--obex", "tcp:127.0.0.1:0"});
    r = RunTool(home_.root(), "sync --phone " + whole.Address() + " --data " + Dir("pc"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(Path("pc/.syncml-host/contacts.index")));
}

TEST_F(PhoneCli, ProfileListHelpAndErrors) {
    ToolResult r = RunTool(home_.root(), "sync --profile list");
    ASSERT_EQ(r.code, 0) << r.err;
    // A newline is put in front so that even the first line of the list starts with '\n' and can
    // be matched like the rest.
    const std::string list = std::string(1, '\n').append(r.out);
    for (const char* name : {"originator", "k750i", "n80", "z3", "n73", "e740", "u600", "ds-server"}) {
        std::string line(1, '\n');
        // Each profile name must start a line and be followed by a space, so one name that begins
        // another cannot match by prefix alone.
        EXPECT_NE(list.find(line.append(name).append(1, ' ')), std::string::npos) << name << list;
    }
    for (const char* cmd : {"sync", "phone"}) {
        r = RunTool(home_.root(), std::string(cmd) + " --help");
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("Usage:"), std::string::npos);
    }
    // Each pair holds a command line and a text its error line must contain.
    const std::pair<std::string, std::string> errors[] = {
        {"sync --phone tcp:127.0.0.1:1 --data " + Dir("d"), "cannot connect to 127.0.0.1:1"},
        {"sync --phone bt:00:11 --data " + Dir("d"), "six pairs of hex digits"},
        {"sync --phone usb:0 --data " + Dir("d") + " --profile nokia", "unknown profile 'nokia'"},
        {"sync --phone usb:0 --data " + Dir("d") + " --san --profile k750i", "--san uses the ds-server profile"},
        {"sync --phone usb:0 --data " + Dir("d") + " --datastore photos", "unknown datastore 'photos'"},
        {"sync --data " + Dir("d"), "--phone and --data are needed"},
        {"phone --obex bt:00:11:22:33:44:55", "listens on tcp:HOST:PORT or pty"},
    };
    for (const auto& [args, message] : errors) {
        r = RunTool(home_.root(), args);
        EXPECT_EQ(r.code, 1) << args;
        // Progress lines may come first; the error is the last line, and the only one.
        const std::size_t last = r.err.rfind('\n', r.err.size() - 2) + 1;
        // The first "error:" lies in the last line, so no progress line contains one.
        EXPECT_EQ(r.err.find("error:"), r.err.find("error:", last)) << args << "\n" << r.err;
        // The last line starts with the tool's name.
        EXPECT_EQ(r.err.rfind("syncml-host ", last), last) << args << "\n" << r.err;
        EXPECT_NE(r.err.find(message, last), std::string::npos) << args << "\n" << r.err;
    }
}

}  // namespace
