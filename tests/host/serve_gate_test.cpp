// Who gets in to `serve`, attacked over loopback: first messages without
// credentials (from made-up phones, announcing huge message sizes) hold no
// place, folder or buffer; guessed passwords are throttled per address; a
// captured message is not taken twice; HTTPS with a certificate made here;
// peer text cannot forge log lines; the command line refuses to expose a
// server without credentials; the files the tool writes are private.
#include <gtest/gtest.h>

#include <httplib.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "core/folders/content.h"
#include "core/http/sync_server.h"
#include "host/http_phone.h"
#include "host/serve_fixture.h"
#include "host/test_certificate.h"
#include "host/run_tool.h"
#include "support/resident_memory.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using syncml::host::ServeConfig;
using syncml::host::SyncServer;
using syncml::sim::Credentials;
using syncml::sim::SimulatedPhone;
using syncml::test::Drive;
using syncml::test::ResidentKb;

constexpr const char* kXml = "application/vnd.syncml+xml";


class ServeGateAttack : public syncml::test::ServeFixture {
protected:
    void SetUp() override {
        ServeFixture::SetUp();
        config_.user = "guest";
        config_.password = "s3cret";
    }
    // `askFirst`: the first message goes without credentials, they follow the challenge.
    static std::unique_ptr<SimulatedPhone> Phone(const std::string& id, const std::string& password,
                                                 Credentials kind = Credentials::Md5, bool askFirst = false) {
        auto phone = std::make_unique<SimulatedPhone>();
        phone->Config().credentialsWhenChallenged = askFirst;
        phone->Config().deviceId = id;
        phone->Config().codec = syncml::sim::Codec::Xml;
        if (!password.empty()) phone->Config().user = "guest";
        phone->Config().password = password;
        phone->Config().credentials = kind;
        phone->AddDatastore("./contacts", "text/x-vcard", "2.1").Add("BEGIN:VCARD\r\nN:" + id + "\r\nEND:VCARD\r\n");
        phone->BeginPhoneSession("./contacts");
        return phone;
    }
    // The phone's first message.
    static std::string First(SimulatedPhone& phone) {
        std::vector<unsigned char> buf(1 << 20);
        int len = static_cast<int>(buf.size());
        SimulatedPhone::Receive(&phone, buf.data(), &len, kXml);
        return std::string(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len));
    }

};

// Forty first messages without credentials, from forty made-up phones that
// announce a MaxMsgSize of 2,000,000,000, each get a challenge (MD5) and
// nothing else: no session, no place, no folder, no buffer. The phone with
// the password then syncs at once, in the only place there is.
TEST_F(ServeGateAttack, FirstMessagesWithoutCredentialsHoldNothing) {
    config_.perPhone = true;
    config_.maxSessions = 1;
    Start();
    httplib::Client client("127.0.0.1", server_->Port());
    const long before = ResidentKb();
    for (int i = 0; i < 40; ++i) {
        auto phone = Phone("IMEI:made-up-" + std::to_string(i), "");
        phone->Config().maxMsgSize = 2000000000;
        auto res = client.Post("/sync", First(*phone), kXml);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        EXPECT_NE(res->body.find("<Data>407</Data>"), std::string::npos) << res->body;
        EXPECT_NE(res->body.find("syncml:auth-md5"), std::string::npos) << res->body;
        EXPECT_NE(res->body.find("<NextNonce"), std::string::npos) << res->body;
    }
    const long after = ResidentKb();
    EXPECT_EQ(server_->SessionsEnded(), 0);
    EXPECT_TRUE(fs::is_empty(Data())) << "a folder was made for a phone without credentials";
    if (syncml::test::kMeasureMemory) {
        EXPECT_LT(after - before, 8 * 1024) << "KB for 40 refused first messages";
    }
    std::printf("40 first messages without credentials: resident %ld -> %ld KB\n", before, after);

    auto phone = Phone("IMEI:owner", "s3cret");
    Drive(*phone, client);
    EXPECT_TRUE(phone->SessionComplete()) << ::testing::PrintToString(phone->Log().problems);
    EXPECT_EQ(std::distance(fs::directory_iterator(Data()), fs::directory_iterator()), 1);
}

// Wrong passwords from one address: ten are answered (401), then the address
// waits (HTTP 429 with Retry-After), the right password included, while
// another address is not held back; after the wait the right password passes.
// A message whose MD5 credential was taken once is not taken again.
TEST_F(ServeGateAttack, GuessesAreThrottledAndACredentialIsTakenOnce) {
    Start();
    httplib::Client client("127.0.0.1", server_->Port());
    for (int i = 0; i < 10; ++i) {
        auto guess = Phone("IMEI:1", "guess" + std::to_string(i), Credentials::Basic);
        auto res = client.Post("/sync", First(*guess), kXml);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << i;
        EXPECT_NE(res->body.find("<Data>401</Data>"), std::string::npos) << i;
    }
    auto right = Phone("IMEI:1", "s3cret", Credentials::Basic);
    const std::string rightFirst = First(*right);
    auto held = client.Post("/sync", rightFirst, kXml);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 429);
    const int wait = std::atoi(held->get_header_value("Retry-After").c_str());
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 2);
    // The same guess from another address is checked, not held back.
    auto elsewhere = Phone("IMEI:1", "guess", Credentials::Basic);
    const auto other = server_->Answer({kXml, First(*elsewhere), "127.0.0.9", "/sync", "", false});
    EXPECT_EQ(other.status, 200);
    EXPECT_NE(other.body.find("<Data>401</Data>"), std::string::npos);

    std::this_thread::sleep_for(std::chrono::seconds(wait));
    std::vector<std::string> sent;
    // A first message without credentials is no failure: its challenge is answered and taken.
    auto phone = Phone("IMEI:1", "s3cret", Credentials::Md5, true);
    Drive(*phone, client, 0, [&](std::string body) {
        sent.push_back(body);
        return body;
    });
    ASSERT_TRUE(phone->SessionComplete()) << ::testing::PrintToString(phone->Log().problems);
    // sent[0] went without credentials and was challenged; sent[1] was taken. Sent again, it is not.
    ASSERT_GE(sent.size(), 2u);
    for (int i = 0; i < 100 && server_->SessionsEnded() < 1; ++i) std::this_thread::sleep_for(20ms);
    const std::size_t sessions = server_->SessionsEnded();
    ASSERT_EQ(sessions, 1u);
    auto replay = client.Post("/sync", sent[1], kXml);
    ASSERT_TRUE(replay);
    EXPECT_EQ(replay->status, 200);
    EXPECT_NE(replay->body.find("<Data>401</Data>"), std::string::npos) << replay->body;
    EXPECT_EQ(replay->body.find("<RespURI>"), std::string::npos);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(static_cast<std::size_t>(server_->SessionsEnded()), sessions);
}

// HTTPS with a certificate made for the test: a phone with Basic credentials
// (which then do not travel in clear) syncs, and its session's address is an
// https one; plain HTTP is not served on that port.
TEST_F(ServeGateAttack, HttpsServesAPhone) {
    ASSERT_TRUE(syncml::test::MakeCertificate(config_.tlsCert, config_.tlsKey));
    Start();
    const fs::path ca = home_.root() / "cert.pem";
    syncml::test::WriteFile(ca, config_.tlsCert);
    httplib::Client client("https://127.0.0.1:" + std::to_string(server_->Port()));
    client.set_ca_cert_path(ca.c_str());
    client.enable_server_certificate_verification(true);
    auto phone = Phone("IMEI:tls", "s3cret", Credentials::Basic);
    const auto ex = Drive(*phone, client);
    EXPECT_TRUE(phone->SessionComplete()) << ::testing::PrintToString(ex.httpStatus);
    ASSERT_GE(ex.paths.size(), 2u);
    EXPECT_EQ(ex.paths[1].rfind("/sync/", 0), 0u);

    httplib::Client plain("127.0.0.1", server_->Port());
    plain.set_read_timeout(2, 0);
    auto res = plain.Post("/sync", "hello", kXml);
    EXPECT_FALSE(res && res->status == 400) << "plain HTTP was served";
}

// A phone address and datastore name holding CR, LF and terminal escapes
// reach the log escaped: every line stays one line without control bytes.
TEST_F(ServeGateAttack, PeerTextCannotForgeLogLines) {
    config_.user.clear();
    Start();
    httplib::Client client("127.0.0.1", server_->Port());
    const std::string forged = "IMEI:1\r\n2026-01-01T00:00:00Z peer=x result=ok\x1b[2J";
    auto phone = Phone(forged, "");
    Drive(*phone, client);
    EXPECT_TRUE(phone->SessionComplete());
    auto refused = Phone(forged, "");
    refused->AddDatastore("./photos\r\n\x1b]0;x\x07", "image/jpeg", "1.0");
    refused->BeginPhoneSession("./photos\r\n\x1b]0;x\x07");
    Drive(*refused, client);
    std::this_thread::sleep_for(300ms);
    const auto log = Log();
    ASSERT_GE(log.size(), 2u);
    for (const std::string& line : log) {
        for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << line;
        EXPECT_NE(line.find("IMEI:1\\x0d\\x0a2026"), std::string::npos) << line;
    }
}

// The command line refuses an address beyond loopback without credentials;
// --insecure-no-auth lets it through (here to an address that is not this
// machine's, so that nothing listens).
TEST(ServeCommandLine, RefusesToExposeAServerWithoutCredentials) {
    syncml::test::TempHome home;
    const std::string data = "--data '" + (home.root() / "pc").string() + "' --port 0";
    auto r = syncml::host::test::RunTool(home.root(), "serve " + data + " --bind 0.0.0.0");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("refusing to listen on 0.0.0.0 without credentials"), std::string::npos) << r.err;
    r = syncml::host::test::RunTool(home.root(), "serve " + data + " --bind 192.0.2.1 --insecure-no-auth");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot listen on 192.0.2.1"), std::string::npos) << r.err;
    r = syncml::host::test::RunTool(home.root(), "serve " + data + " --tls-cert x.pem");
    EXPECT_EQ(r.code, 2) << r.err;
}

// The tool's files are 0600 and its new folders 0700 whatever the umask, a
// tighter mode is kept, and a link planted at a temporary name is not followed.
TEST(ToolFiles, PrivateAndNeverWrittenThroughALink) {
    syncml::test::TempHome home;
    const mode_t oldMask = ::umask(0);
    const fs::path folder = home.root() / "pc" / "contacts";
    std::error_code ec;
    ASSERT_TRUE(syncml::host::MakePrivateFolders(folder, ec)) << ec.message();
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder.parent_path()).permissions(), fs::perms::owner_all);
    const fs::path victim = home.root() / "victim";
    syncml::test::WriteFile(victim, "keep");
    fs::create_symlink(victim, folder / ".a.vcf.tmp");
    std::string error;
    ASSERT_TRUE(syncml::host::WriteFileAtomically(folder / "a.vcf", "card", error)) << error;
    EXPECT_EQ(syncml::test::ReadFile(victim), "keep");
    EXPECT_EQ(syncml::test::ReadFile(folder / "a.vcf"), "card");
    EXPECT_EQ(fs::status(folder / "a.vcf").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(folder / "a.vcf", fs::perms::owner_read);
    ASSERT_TRUE(syncml::host::WriteFileAtomically(folder / "a.vcf", "card 2", error)) << error;
    EXPECT_EQ(fs::status(folder / "a.vcf").permissions(), fs::perms::owner_read);
    ::umask(oldMask);
}

}  // namespace
