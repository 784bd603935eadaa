// What `serve` refuses before it reads a body, attacked over loopback: a
// Host header naming another site (DNS rebinding), a request of a web page
// (Origin) or a form's content type; the connections of one IPv6 /64 (in a
// network namespace of the test's own); TLS versions and key exchanges
// without forward secrecy, unless --tls-priority allows them.
#include <gtest/gtest.h>

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include "host/http_phone.h"
#include "host/net_namespace.h"
#include "host/raw_http.h"
#include "host/serve_fixture.h"
#include "host/test_certificate.h"

namespace {

using syncml::sim::SimulatedPhone;
using syncml::test::RawPost;

std::string First(const std::string& id) {
    SimulatedPhone phone;
    phone.Config().deviceId = id;
    phone.Config().codec = syncml::sim::Codec::Xml;
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    phone.BeginPhoneSession("./contacts");
    return syncml::test::NextMessage(phone);
}

struct Headers {
    const char* name;
    std::string headers;  // "PORT" stands for the server's port
    int status;           // 200: a session starts, its RespURI names `respHost`
    const char* respHost;
};

const Headers kHeaders[] = {
    {"RebindingName", "Host: rebind.example:PORT\r\nContent-Type: application/vnd.syncml+xml\r\n", 421, ""},
    {"RebindingNameAsTextPlain", "Host: rebind.example:PORT\r\nContent-Type: text/plain\r\n", 415, ""},
    {"AnotherAddress", "Host: 192.0.2.1:PORT\r\nContent-Type: application/vnd.syncml+xml\r\n", 421, ""},
    {"MalformedHost", "Host: 127.0.0.1:80:80\r\nContent-Type: application/vnd.syncml+xml\r\n", 421, ""},
    {"WebPage", "Origin: http://127.0.0.1:PORT\r\nContent-Type: application/vnd.syncml+xml\r\n", 403, ""},
    {"UrlEncodedForm", "Content-Type: application/x-www-form-urlencoded\r\n", 415, ""},
    {"MultipartForm", "Content-Type: Multipart/Form-Data; boundary=x\r\n", 415, ""},
    {"TextPlain", "Content-Type: text/plain;charset=UTF-8\r\n", 415, ""},
    {"TheAddressReached", "Host: 127.0.0.1:PORT\r\nContent-Type: application/vnd.syncml+xml\r\n", 200,
     "http://127.0.0.1:PORT/sync/"},
    {"Localhost", "Host: LocalHost:PORT\r\nContent-Type: application/vnd.syncml+xml\r\n", 200,
     "http://LocalHost:PORT/sync/"},
    {"AGivenName", "Host: sync.example.:PORT\r\nContent-Type: application/vnd.syncml+xml\r\n", 200,
     "http://sync.example.:PORT/sync/"},
};

std::string WithPort(std::string text, int port) {
    for (std::size_t at; (at = text.find("PORT")) != std::string::npos;) text.replace(at, 4, std::to_string(port));
    return text;
}

class Screen : public syncml::test::ServeFixture, public ::testing::WithParamInterface<Headers> {};

TEST_P(Screen, HostOriginAndContentType) {
    config_.http.hostNames = {"sync.example"};
    Start();
    const Headers& h = GetParam();
    const auto a = RawPost("127.0.0.1", "127.0.0.1", Port(), First("IMEI:screen"), WithPort(h.headers, Port()));
    EXPECT_EQ(a.status, h.status) << a.text;
    if (h.status == 200) EXPECT_NE(a.Body().find("<RespURI>" + WithPort(h.respHost, Port())), std::string::npos) << a.text;
    else EXPECT_EQ(server_->SessionsEnded(), 0);
}

INSTANTIATE_TEST_SUITE_P(Serve, Screen, ::testing::ValuesIn(kHeaders),
                         [](const auto& info) { return std::string(info.param.name); });

// Forty addresses of one /64 each open two connections: sixteen are kept
// (answered), the rest closed unanswered; the owner, from another address,
// completes all five of its sessions meanwhile.
TEST(ServeConnections, OneSlash64HoldsNoMoreThanItsShare) {
    const auto addresses = syncml::test::Addresses("fd28::", 40);
    std::string why;
    int answered = -1, sessions = 0;
    const bool ran = syncml::test::InNetNamespace(addresses, [&] {
        syncml::test::TempHome home;
        syncml::host::ServeConfig config;
        config.data = home.root() / "pc";
        config.bind = "::1";
        config.port = 0;
        config.http.idleSeconds = 3600;  // the held connections stay until they are asked on
        config.http.headerLimit = std::chrono::hours(1);
        syncml::host::SyncServer server(config);
        std::string error;
        ASSERT_TRUE(server.Bind(error)) << error;
        std::thread runner([&] { server.Run(); });
        std::vector<int> held;
        for (const std::string& from : addresses)
            for (int i = 0; i < 2; ++i) held.push_back(syncml::test::ConnectFrom(from, "::1", server.Port()));
        httplib::Client owner("::1", server.Port());
        owner.set_address_family(AF_INET6);
        for (int i = 0; i < 5; ++i) {
            SimulatedPhone phone;
            phone.Config().deviceId = "IMEI:owner";
            phone.Config().codec = syncml::sim::Codec::Xml;
            phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add("BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n");
            phone.BeginPhoneSession("./contacts");
            syncml::test::Drive(phone, owner);
            sessions += phone.SessionComplete() ? 1 : 0;
        }
        // Each held connection asks once; one the server closed gets no answer.
        const std::string ask = "POST /sync HTTP/1.1\r\nHost: [::1]:" + std::to_string(server.Port()) +
                                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        answered = 0;
        for (int fd : held) {
            if (fd < 0) continue;
            char c = 0;
            if (::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(ask.size()) &&
                ::recv(fd, &c, 1, 0) == 1)
                ++answered;
            ::close(fd);
        }
        server.Stop();
        runner.join();
    }, why);
    if (!ran) GTEST_SKIP() << why;
    EXPECT_EQ(answered, 16);
    EXPECT_EQ(sessions, 5);
}

// TLS: what a client that offers only an old version or only a key exchange
// without forward secrecy gets, by default and with --tls-priority.
struct Handshake {
    const char* name;
    const char* priority;  // nullptr: the default
    int maxVersion;
    const char* ciphers;   // TLS 1.2 cipher list of the client
    bool taken;
};

const Handshake kHandshakes[] = {
    {"Tls10", nullptr, TLS1_VERSION, "DEFAULT:@SECLEVEL=0", false},
    {"Tls11", nullptr, TLS1_1_VERSION, "DEFAULT:@SECLEVEL=0", false},
    {"Tls12RsaKeyExchange", nullptr, TLS1_2_VERSION, "AES128-GCM-SHA256:AES256-GCM-SHA384", false},
    {"Tls12Ecdhe", nullptr, TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", true},
    {"Tls13", nullptr, TLS1_3_VERSION, "DEFAULT", true},
    {"RsaKeyExchangeWhenAllowed", "NORMAL:+RSA", TLS1_2_VERSION, "AES128-GCM-SHA256", true},
    {"Tls11WhenAllowed", "NORMAL:+VERS-TLS1.1", TLS1_1_VERSION, "DEFAULT:@SECLEVEL=0", true},
};

// Whether a handshake with the client's settings completes.
bool HandshakeTaken(int port, int maxVersion, const char* ciphers) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
    SSL_CTX_set_max_proto_version(ctx, maxVersion);
    SSL_CTX_set_cipher_list(ctx, ciphers);
    SSL* ssl = SSL_new(ctx);
    const int fd = syncml::test::ConnectFrom("127.0.0.1", "127.0.0.1", port);
    SSL_set_fd(ssl, fd);
    const bool ok = fd >= 0 && SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    if (fd >= 0) ::close(fd);
    return ok;
}

class Tls : public syncml::test::ServeFixture, public ::testing::WithParamInterface<Handshake> {};

TEST_P(Tls, VersionsAndKeyExchanges) {
    const Handshake& h = GetParam();
    ASSERT_TRUE(syncml::test::MakeCertificate(config_.tlsCert, config_.tlsKey, true));
    if (h.priority != nullptr) config_.http.tlsPriority = h.priority;
    Start();
    EXPECT_EQ(HandshakeTaken(Port(), h.maxVersion, h.ciphers), h.taken);
}

INSTANTIATE_TEST_SUITE_P(Serve, Tls, ::testing::ValuesIn(kHandshakes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
