// Guessing passwords at `serve`, attacked over loopback from many source
// addresses: every failed check counts whatever its spelling, per address
// group (an IPv6 /64 in a network namespace of the test's own) and per
// account; a success clears nothing; a stranger cannot replace a phone's
// nonce; Basic credentials are not taken in clear unless asked for. Every
// assertion counts answers, none measures time.
#include <gtest/gtest.h>

#include <httplib.h>

#include <regex>

#include "host/http_phone.h"
#include "host/net_namespace.h"
#include "host/raw_http.h"
#include "host/serve_fixture.h"
#include "syncml/agent.h"

namespace {

using syncml::sim::Credentials;
using syncml::sim::SimulatedPhone;
using syncml::test::RawPost;

// The first message of phone `id` with `password` (none: no credentials).
std::string First(const std::string& id, const std::string& password, Credentials kind) {
    SimulatedPhone phone;
    phone.Config().deviceId = id;
    phone.Config().codec = syncml::sim::Codec::Xml;
    if (!password.empty()) phone.Config().user = "guest";
    phone.Config().password = password;
    phone.Config().credentials = kind;
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    phone.BeginPhoneSession("./contacts");
    return syncml::test::NextMessage(phone);
}

// The ways a wrong credential can be spelled; each is a failed check.
struct Spelling {
    const char* name;
    std::function<std::string(const std::string& id)> message;
};
const Spelling kSpellings[] = {
    {"WrongBasicPassword", [](const std::string& id) { return First(id, "guess", Credentials::Basic); }},
    {"NoMetaType",
     [](const std::string& id) {
         return std::regex_replace(First(id, "guess", Credentials::Basic), std::regex("<Type[^>]*>syncml:auth-basic</Type>"),
                                   "");
     }},
    {"UnknownType",
     [](const std::string& id) {
         return std::regex_replace(First(id, "guess", Credentials::Basic), std::regex("syncml:auth-basic"),
                                   "syncml:auth-x");
     }},
    {"DigestWithoutNonce", [](const std::string& id) { return First(id, "guess", Credentials::Md5); }},
};

class Throttle : public syncml::test::ServeFixture {
protected:
    void SetUp() override {
        ServeFixture::SetUp();
        config_.user = "guest";
        config_.password = "s3cret";
    }
    // Tries from `from` (one new phone each) until one is held back; the number answered.
    int AnsweredBeforeWait(const std::function<std::string(int)>& from, const Spelling& spelling, int limit,
                           const std::string& to = "127.0.0.1") {
        for (int i = 0; i < limit; ++i) {
            const auto a = RawPost(from(i), to, Port(), spelling.message("IMEI:guess-" + std::to_string(tries_++)));
            if (a.status == 429) {
                EXPECT_NE(a.text.find("Retry-After: "), std::string::npos) << a.text;
                return i;
            }
            EXPECT_EQ(a.status, 200) << a.text;
            EXPECT_EQ(a.Body().find("<RespURI>"), std::string::npos) << "a session was opened: " << a.Body();
        }
        return limit;
    }
    int tries_ = 0;
};

class ThrottleSpelling : public Throttle, public ::testing::WithParamInterface<Spelling> {};

// From one address, under a new phone each time: ten failed checks, then a wait.
TEST_P(ThrottleSpelling, CountsPerAddress) {
    Start();
    EXPECT_EQ(AnsweredBeforeWait([](int) { return "127.0.0.2"; }, GetParam(), 50), 10);
    // Another address is not held back by it.
    EXPECT_EQ(RawPost("127.0.0.3", "127.0.0.1", Port(), GetParam().message("IMEI:other")).status, 200);
}

// From forty addresses, one try each: the account waits after thirty.
TEST_P(ThrottleSpelling, CountsPerAccount) {
    Start();
    EXPECT_EQ(AnsweredBeforeWait([](int i) { return "127.0.1." + std::to_string(i + 1); }, GetParam(), 40), 30);
}

INSTANTIATE_TEST_SUITE_P(Serve, ThrottleSpelling, ::testing::ValuesIn(kSpellings),
                         [](const auto& info) { return std::string(info.param.name); });

// Forty addresses of one IPv6 /64 count as one: ten tries in all.
TEST_F(Throttle, GroupsAnIpv6Slash64) {
    config_.bind = "::";
    std::string why;
    const auto addresses = syncml::test::Addresses("fd28::", 40);
    const bool ran = syncml::test::InNetNamespace(addresses, [&] {
        Start();
        EXPECT_EQ(AnsweredBeforeWait([&](int i) { return addresses[static_cast<std::size_t>(i)]; }, kSpellings[0], 40,
                                     "::1"),
                  10);
    }, why);
    if (!ran) GTEST_SKIP() << why;
}

// A right password from the address clears nothing: the address's tenth
// failure still starts its wait, for everybody behind it.
TEST_F(Throttle, ASuccessClearsNothing) {
    config_.auth = CSyncMLAgent::SYNCML_AUTH_BASIC;  // asked for by name: taken over plain HTTP
    Start();
    const std::string from = "127.0.0.4";
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(RawPost(from, "127.0.0.1", Port(), First("IMEI:x" + std::to_string(i), "guess", Credentials::Basic)).status,
                  200);
    const auto right = RawPost(from, "127.0.0.1", Port(), First("IMEI:owner", "s3cret", Credentials::Basic));
    EXPECT_NE(right.Body().find("<RespURI>"), std::string::npos) << right.text;
    EXPECT_EQ(RawPost(from, "127.0.0.1", Port(), First("IMEI:x9", "guess", Credentials::Basic)).status, 200);
    EXPECT_EQ(RawPost(from, "127.0.0.1", Port(), First("IMEI:y", "s3cret", Credentials::Basic)).status, 429);
}

// Basic credentials in clear under "any": even the right password opens no
// session, it is answered with an MD5 challenge (and counted).
TEST_F(Throttle, BasicIsNotTakenInClearUnlessAskedFor) {
    Start();
    const auto a = RawPost("127.0.0.5", "127.0.0.1", Port(), First("IMEI:clear", "s3cret", Credentials::Basic));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.Body().find("<RespURI>"), std::string::npos) << a.Body();
    EXPECT_NE(a.Body().find("syncml:auth-md5"), std::string::npos) << a.Body();
}

// A stranger asks for challenges under the phone's name between the phone's
// challenge and its answer: the phone's nonce stays, its session completes,
// and neither its address nor the account is held back. A first message
// without credentials is logged as a challenge.
TEST_F(Throttle, AStrangerCannotReplaceAPhonesNonce) {
    Start();
    httplib::Client client("127.0.0.1", Port());
    for (int session = 0; session < 3; ++session) {
        SimulatedPhone phone;
        phone.Config().deviceId = "IMEI:owner";
        phone.Config().codec = syncml::sim::Codec::Xml;
        phone.Config().user = "guest";
        phone.Config().password = "s3cret";
        phone.Config().credentials = Credentials::Md5;
        phone.Config().credentialsWhenChallenged = true;
        phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add("BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n");
        phone.BeginPhoneSession("./contacts");
        int sent = 0;
        syncml::test::Drive(phone, client, 0, [&](std::string body) {
            if (sent++ == 1) {
                for (int i = 0; i < 20; ++i) {
                    const auto a = RawPost("127.0.0.7", "127.0.0.1", Port(), First("IMEI:owner", "", Credentials::Md5));
                    EXPECT_NE(a.Body().find("<NextNonce"), std::string::npos) << a.text;
                }
            }
            return body;
        });
        EXPECT_TRUE(phone.SessionComplete()) << session << ": " << ::testing::PrintToString(phone.Log().problems);
    }
    const auto log = Log();
    const auto challenged = std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.find("result=challenged(no credentials)") != std::string::npos;
    });
    EXPECT_GE(challenged, 60);
    for (const std::string& line : log) EXPECT_EQ(line.find("result=refused"), std::string::npos) << line;
}

}  // namespace
