// `sync --info` asks the simulated phone for its device information only:
// the PC folder (store, index, files) stays byte for byte as it was, the
// phone's items too, and text and JSON list the same datastores. The
// simulated phone serves the next connection after a client hung up on it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>

#include <map>

#include "core/obex/obex_address.h"
#include "phone_process.h"
#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using syncml::host::test::PhoneProcess;
using syncml::host::test::RunTool;
using syncml::host::test::ToolResult;
using syncml::test::ReadFile;

// Every file below `root` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
    }
    return files;
}

class SyncInfo : public ::testing::Test {
protected:
    std::string Pc() const { return std::string(1, '\'').append((home_.root() / "pc").string()).append(1, '\''); }
    syncml::test::TempHome home_;
};

TEST_F(SyncInfo, InfoOnlyAsksAndChangesNothing) {
    PhoneProcess phone({"--obex", "tcp:127.0.0.1:0"});
    ToolResult r = RunTool(home_.root(), "sync --phone " + phone.Address() + " --data " + Pc() +
                                             " --datastore contacts --datastore calendar");
    ASSERT_EQ(r.code, 0) << r.err;
    syncml::test::WriteFile(home_.root() / "pc" / "contacts" / "new.vcf",
                            "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Pending;Paul\r\nEND:VCARD\r\n");
    const auto before = Snapshot(home_.root() / "pc");

    r = RunTool(home_.root(), "sync --info --phone " + phone.Address() + " --data " + Pc());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("phone: Syncml Sim PhoneSim"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("./contacts: text/x-vcard 2.1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Summary"), std::string::npos) << "nothing is synced: " << r.out;
    ToolResult j = RunTool(home_.root(), "sync --info --json --phone " + phone.Address());
    ASSERT_EQ(j.code, 0) << j.err;
    const json device = json::parse(j.out)["device"];
    // Text and JSON list the same datastores.
    std::size_t lines = 0;
    for (std::size_t at = r.out.find("  datastore "); at != std::string::npos; at = r.out.find("  datastore ", at + 1)) {
        ++lines;
    }
    ASSERT_GE(device["datastores"].size(), 2u);
    EXPECT_EQ(lines, device["datastores"].size()) << r.out;
    for (const json& d : device["datastores"]) {
        EXPECT_NE(r.out.find("  datastore      " + d["uri"].get<std::string>()), std::string::npos) << d;
    }

    EXPECT_EQ(Snapshot(home_.root() / "pc"), before) << "--info wrote to the PC folder";
    // The phone was not synced either: the next session sends the pending
    // contact and takes nothing new from the phone.
    r = RunTool(home_.root(), "sync --json --phone " + phone.Address() + " --data " + Pc());
    ASSERT_EQ(r.code, 0) << r.err;
    const json contacts = json::parse(r.out)["datastores"][0];
    EXPECT_EQ(contacts["sent"]["added"], 1);
    EXPECT_EQ(contacts["received"]["written"], 0);

    // The two syncs are in the history, the --info runs are not.
    r = RunTool(home_.root(), "sessions --json --data " + Pc());
    ASSERT_EQ(r.code, 0) << r.err;
    const json history = json::parse(r.out);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1]["command"], "sync");
    EXPECT_EQ(history[1]["peer"], phone.Address() + " (IMEI:350000000000001)");
    EXPECT_EQ(history[0]["datastores"].size(), 2u);
    EXPECT_EQ(history[1]["datastores"][0]["toPhone"]["added"], json::array({"new.vcf"}));
}

TEST_F(SyncInfo, InfoFromAnUnreachablePhoneFailsInOneLine) {
    ToolResult r = RunTool(home_.root(), "sync --info --phone tcp:127.0.0.1:1");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
    EXPECT_NE(r.err.find("cannot connect to 127.0.0.1:1"), std::string::npos) << r.err;
}

// A PC that connects and hangs up at once (as a sync killed mid-session
// does): the phone ends that connection and serves the next one.
TEST_F(SyncInfo, ThePhoneServesTheNextConnectionAfterAHangUp) {
    PhoneProcess phone({"--obex", "tcp:127.0.0.1:0"});
    syncml::host::ObexAddress address;
    std::string error;
    ASSERT_TRUE(syncml::host::ParseObexAddress(phone.Address(), address, error)) << error;
    for (const std::string& partial : {std::string(), std::string("\x80\x00", 2)}) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(address.port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        if (!partial.empty()) {
            ASSERT_EQ(write(fd, partial.data(), partial.size()), static_cast<ssize_t>(partial.size()));
        }
        close(fd);
    }
    ToolResult r = RunTool(home_.root(), "sync --phone " + phone.Address() + " --data " + Pc());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(home_.root() / "pc" / ".syncml-host" / "contacts.index"));
}

}  // namespace
