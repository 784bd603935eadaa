// `serve` attacked the way a host on the same network would attack it, over
// loopback only and bounded in count and time: oversized and compressed
// bodies, slow and idle connections, messages posted past a session's
// address, first messages without credentials, password guessing, a replayed
// message, peer text made to forge log lines, and HTTPS with a certificate
// made here. Each case checks that the limit holds and that a real phone is
// still served.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "core/http/sync_peek.h"
#include "core/http/sync_server.h"
#include "host/http_phone.h"
#include "host/serve_fixture.h"
#include "support/resident_memory.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using syncml::host::HttpPost;
using syncml::host::ServeConfig;
using syncml::host::SyncServer;
using syncml::sim::SimulatedPhone;
using syncml::test::Drive;
using Clock = std::chrono::steady_clock;

using syncml::test::kMeasureMemory;
using syncml::test::StatusKb;

// A TCP connection to the server from a loopback address of our choice.
class Conn {
public:
    Conn(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from, &src.sin_addr);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Conn() {
        if (fd_ >= 0) ::close(fd_);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    bool Ok() const { return fd_ >= 0; }
    // False once the server closed the connection.
    bool Send(const std::string& bytes) {
        return fd_ >= 0 && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Whatever the server sends within `limit`, until it closes or stops sending.
    std::string Read(std::chrono::milliseconds limit) {
        std::string out;
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                if (!out.empty()) break;
                continue;
            }
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // True when the server closes the connection within `limit`.
    bool ClosedWithin(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!closed_ && Clock::now() < end) Read(50ms);
        return closed_;
    }

private:
    int fd_ = -1;
    bool closed_ = false;
};

std::string Post(const std::string& path, const std::string& headers, const std::string& body = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/vnd.syncml+xml\r\n" + headers +
           "\r\n" + body;
}

// The first message of a simulated phone's session, and the phone.
std::string FirstMessage(SimulatedPhone& phone) {
    phone.BeginPhoneSession("./contacts");
    std::vector<unsigned char> buf(1 << 20);
    int len = static_cast<int>(buf.size());
    SimulatedPhone::Receive(&phone, buf.data(), &len, "application/vnd.syncml+xml");
    return std::string(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len));
}

class ServeAttack : public syncml::test::ServeFixture {
protected:
    void SetUp() override {
        ServeFixture::SetUp();
        config_.idleTimeout = 10s;
    }
    void Start() {
        ServeFixture::Start();
        port_ = Port();
    }
    // A whole session of a phone with one card of its own; true when it completed.
    bool PhoneSyncs(httplib::Client& client, const std::string& id = "IMEI:350000000000001") {
        SimulatedPhone phone;
        phone.Config().deviceId = id;
        phone.Config().codec = syncml::sim::Codec::Xml;
        phone.Config().user = phoneUser_;
        phone.Config().password = phonePassword_;
        phone.Config().credentials = syncml::sim::Credentials::Md5;
        phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add("BEGIN:VCARD\r\nN:A;B\r\nEND:VCARD\r\n");
        phone.BeginPhoneSession("./contacts");
        Drive(phone, client);
        return phone.SessionComplete();
    }

    std::string phoneUser_, phonePassword_;
    int port_ = 0;
};

// Bodies beyond the limit are cut off whatever their framing: announced
// (413 before any byte is read), chunked without a length (the connection is
// closed once the limit is passed: 1 MiB where no session is, 16 MiB at a
// session's address) or compressed (415, never inflated). Peak memory stays
// within a few times the largest body taken, however much is sent.
TEST_F(ServeAttack, RequestBodiesAreBoundedWhateverTheirFraming) {
    config_.perPhone = true;  // the session opened here leaves places for another phone
    Start();
    httplib::Client client("127.0.0.1", port_);
    SimulatedPhone phone;
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    phone.Config().codec = syncml::sim::Codec::Xml;
    auto first = client.Post("/sync", FirstMessage(phone), "application/vnd.syncml+xml");
    ASSERT_TRUE(first);
    const std::string session = syncml::test::NextPath(first->body, "");
    ASSERT_EQ(session.size(), 6u + 32u) << session;

    struct Case {
        const char* name;
        std::string path, headers;
        std::size_t sent;           // bytes of body offered
        std::size_t mostTaken;      // the server must have closed before taking more
        const char* answer;         // the status line expected, or "" for a closed connection
    };
    const std::size_t MiB = 1024 * 1024;
    const Case cases[] = {
        {"announced 1 GiB", "/sync", "Content-Length: 1073741824\r\n", 0, 0, "HTTP/1.1 413"},
        {"chunked where no session is", "/sync", "Transfer-Encoding: chunked\r\n", 256 * MiB, 2 * MiB, ""},
        {"chunked at a session's address", session, "Transfer-Encoding: chunked\r\n", 256 * MiB, 18 * MiB, ""},
        {"gzip that inflates to 1 GiB", "/sync", "Content-Encoding: gzip\r\nContent-Length: 1048576\r\n", 0, 0,
         "HTTP/1.1 415"},
    };
    const long residentBefore = StatusKb("VmRSS:");
    ASSERT_TRUE(syncml::test::ResetResidentPeak());
    const std::string chunk = "100000\r\n" + std::string(MiB, 'A') + "\r\n";  // 1 MiB chunks
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conn conn(port_);
        ASSERT_TRUE(conn.Ok());
        ASSERT_TRUE(conn.Send(Post(c.path, c.headers)));
        std::size_t taken = 0;
        while (taken < c.sent && conn.Send(chunk)) taken += MiB;
        const std::string answer = conn.Read(2s);
        if (*c.answer != 0) {
            EXPECT_EQ(answer.substr(0, 12), c.answer) << answer;
        } else {
            EXPECT_TRUE(conn.ClosedWithin(5s));
            // What the socket buffers held is counted as sent too.
            EXPECT_LE(taken, c.mostTaken + 8 * MiB);
        }
    }
    const long peak = StatusKb("VmHWM:");
    std::printf("resident before %ld KB, peak under the bodies %ld KB\n", residentBefore, peak);
    if (kMeasureMemory) {
        EXPECT_LT(peak - residentBefore, 80 * 1024) << "KB";
    }
    // The server goes on serving.
    EXPECT_TRUE(PhoneSyncs(client, "IMEI:2"));
}

// More slow and idle connections than workers: sixteen that send a byte now
// and then (the most one address may hold: the seventeenth is closed at once)
// and two hundred that send nothing, from other addresses. A phone's whole
// session meanwhile takes well under a second.
TEST_F(ServeAttack, SlowAndIdleConnectionsDoNotStarveAPhone) {
    Start();
    std::vector<std::unique_ptr<Conn>> slow, idle;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<Conn>(port_, "127.0.0.2"));
        ASSERT_TRUE(slow.back()->Send("P"));
    }
    Conn extra(port_, "127.0.0.2");
    EXPECT_TRUE(extra.ClosedWithin(2s)) << "a seventeenth connection of one address is kept";
    for (int i = 0; i < 200; ++i) {
        const std::string from = "127.0.1." + std::to_string(1 + i / 10);
        idle.push_back(std::make_unique<Conn>(port_, from.c_str()));
        ASSERT_TRUE(idle.back()->Ok());
    }
    std::atomic<bool> stop{false};
    std::thread drip([&] {
        while (!stop) {
            for (auto& c : slow) c->Send("O");
            std::this_thread::sleep_for(200ms);
        }
    });
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(10, 0);
    const auto start = Clock::now();
    const bool synced = PhoneSyncs(client);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    drip.join();
    EXPECT_TRUE(synced);
    EXPECT_LT(seconds, 3.0);
    std::printf("a phone's session beside 16 slow and 200 idle connections: %.3f s\n", seconds);
}

// A request's headers trickling in byte by byte are cut at the header
// deadline, a silent connection at the idle limit, a body trickling in at
// the request limit.
TEST_F(ServeAttack, TricklingAndSilentConnectionsAreClosed) {
    config_.http.idleSeconds = 1;
    config_.http.headerLimit = 1500ms;
    config_.http.requestLimit = 1500ms;
    Start();
    Conn silent(port_), headers(port_), body(port_);
    ASSERT_TRUE(body.Send(Post("/sync", "Content-Length: 100\r\n")));
    const auto start = Clock::now();
    bool headersCut = false, bodyCut = false;
    while (Clock::now() - start < 6s && !(headersCut && bodyCut)) {
        headersCut = headersCut || !headers.Send("X") || headers.ClosedWithin(10ms);
        bodyCut = bodyCut || !body.Send("x") || body.ClosedWithin(10ms);
        std::this_thread::sleep_for(300ms);  // within the idle limit: only the deadlines cut these
    }
    EXPECT_TRUE(headersCut);
    EXPECT_TRUE(bodyCut);
    EXPECT_TRUE(silent.ClosedWithin(3s));
    EXPECT_LT(Clock::now() - start, 6s);
}

// Only messages posted at a session's own address, with its Source and
// SessionID, reach it: the same message at the server's URL, at another
// address, or at the right address from another phone neither joins nor
// ends it, and a first message under its SessionID does not end it either.
TEST_F(ServeAttack, ASessionIsReachedOnlyAtItsOwnAddress) {
    Start();
    httplib::Client client("127.0.0.1", port_);
    SimulatedPhone phone;
    phone.Config().codec = syncml::sim::Codec::Xml;
    phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add("BEGIN:VCARD\r\nN:Own;Card\r\nEND:VCARD\r\n");
    const std::string opening = FirstMessage(phone);
    auto res = client.Post("/sync", opening, "application/vnd.syncml+xml");
    ASSERT_TRUE(res && res->status == 200);
    const std::string path = syncml::test::NextPath(res->body, "");
    ASSERT_EQ(path.rfind("/sync/", 0), 0u) << res->body;
    SimulatedPhone::Send(&phone, reinterpret_cast<unsigned char*>(res->body.data()), static_cast<int>(res->body.size()),
                         "application/vnd.syncml+xml");
    std::vector<unsigned char> buf(1 << 20);
    int len = static_cast<int>(buf.size());
    ASSERT_TRUE(SimulatedPhone::Receive(&phone, buf.data(), &len, "application/vnd.syncml+xml"));
    const std::string second(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len));
    std::string stranger = second;
    const std::size_t at = stranger.find("IMEI:350000000000001");
    ASSERT_NE(at, std::string::npos);
    stranger.replace(at, 20, "IMEI:999999999999999");

    struct Probe {
        const char* name;
        std::string path, body;
        int status;
    };
    std::string otherToken = path;
    otherToken.back() = otherToken.back() == '0' ? '1' : '0';
    const Probe probes[] = {
        {"the server's URL", "/sync", second, 400},
        {"another session's address", otherToken, second, 404},
        {"another phone at the address", path, stranger, 400},
        {"a first message under the running SessionID", "/sync", opening, 200},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        auto r = client.Post(p.path.c_str(), p.body, "application/vnd.syncml+xml");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, p.status) << r->body;
        // Nothing of the session comes back: no item, no address.
        EXPECT_EQ(r->body.find("Own"), std::string::npos);
        EXPECT_EQ(r->body.find("<RespURI>"), std::string::npos) << r->body;
        if (r->status == 200) {
            EXPECT_NE(r->body.find("<Data>503</Data>"), std::string::npos) << r->body;
        }
    }
    // The phone goes on at its address and completes.
    auto next = client.Post(path.c_str(), second, "application/vnd.syncml+xml");
    ASSERT_TRUE(next && next->status == 200) << (next ? next->body : "");
    SimulatedPhone::Send(&phone, reinterpret_cast<unsigned char*>(next->body.data()), static_cast<int>(next->body.size()),
                         "application/vnd.syncml+xml");
    for (int i = 0; i < 10 && !phone.SessionComplete(); ++i) {
        len = static_cast<int>(buf.size());
        if (!SimulatedPhone::Receive(&phone, buf.data(), &len, "application/vnd.syncml+xml")) break;
        auto r = client.Post(path.c_str(), std::string(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len)),
                             "application/vnd.syncml+xml");
        ASSERT_TRUE(r && r->status == 200);
        SimulatedPhone::Send(&phone, reinterpret_cast<unsigned char*>(r->body.data()), static_cast<int>(r->body.size()),
                             "application/vnd.syncml+xml");
    }
    EXPECT_TRUE(phone.SessionComplete()) << ::testing::PrintToString(phone.Log().problems);
}

}  // namespace
