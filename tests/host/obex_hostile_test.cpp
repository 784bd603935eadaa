// The OBEX client against a hostile phone that writes raw bytes: packets
// longer than the PC announced, headers that run past their packet, random
// bytes, a phone that keeps the link busy with empty CONTINUEs or one body
// byte at a time, or trickles its answer byte by byte. Each ends the request
// with an error and the link closed; none is read past its packet. The
// deadline and the progress time-out run on a clock of the test's own, which
// moves one second each time the client looks at it, so that the number of
// packets the phone gets in is counted, not timed.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <random>
#include <thread>

#include <netinet/in.h>

#include "core/obex/obex_client.h"
#include "host/run_tool.h"
#include "support/temp_home.h"

namespace {

using namespace syncml::host;

std::string Packet(unsigned char code, const std::string& rest) {
    const std::size_t n = rest.size() + 3;
    return std::string{static_cast<char>(code), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} + rest;
}

// A body header (0x48, or 0x49 for the end of the body) around `bytes`.
std::string BodyHeader(const std::string& bytes, bool end) {
    const std::size_t n = bytes.size() + 3;
    return std::string{static_cast<char>(end ? 0x49 : 0x48), static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)} +
           bytes;
}

// The phone's end of a socket pair: answers CONNECT, PUT and DISCONNECT in
// order, and each GET with what `answer` gives for the n-th GET packet
// (one byte at a time with `trickle`).
class ScriptedPhone {
public:
    using Answer = std::function<std::string(int n)>;
    ScriptedPhone(Answer answer, bool trickle) : answer_(std::move(answer)), trickle_(trickle) {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        pc = sv[0];
        fd_ = sv[1];
        thread_ = std::thread([this] { Serve(); });
    }
    // The same on loopback TCP: `port` takes the PC's one connection.
    explicit ScriptedPhone(Answer answer) : answer_(std::move(answer)), trickle_(false) {
        const int listener = listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), size), 0);
        EXPECT_EQ(listen(listener, 1), 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this, listener] {
            fd_ = accept(listener, nullptr, nullptr);
            Serve();
        });
    }
    ~ScriptedPhone() {
        if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);  // a PC that never came: accept returns
        if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
        thread_.join();
        if (listener_ >= 0) close(listener_);
        if (fd_ >= 0) close(fd_);
    }
    int pc = -1;
    int port = 0;
    std::atomic<int> gets{0};

private:
    bool ReadPacket(unsigned char& code) {
        unsigned char head[3];
        if (!ReadAll(head, 3)) return false;
        code = head[0];
        std::string rest((static_cast<std::size_t>(head[1]) << 8 | head[2]) - 3, '\0');
        return rest.empty() || ReadAll(rest.data(), rest.size());
    }
    bool ReadAll(void* to, std::size_t n) {
        auto* p = static_cast<char*>(to);
        while (n > 0) {
            const ssize_t got = read(fd_, p, n);
            if (got <= 0) return false;
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    bool Send(const std::string& bytes, bool trickle = false) {
        if (!trickle) return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        for (char c : bytes) {
            if (write(fd_, &c, 1) != 1) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the trickle itself
        }
        return true;
    }
    void Serve() {
        unsigned char code = 0;
        while (ReadPacket(code)) {
            std::string out;
            switch (code & 0x7F) {
                case 0x00:  // CONNECT: OBEX 1.0, no flags, takes 1024 bytes, connection id 1
                    out = Packet(0xA0, std::string("\x10\x00\x04\x00\xCB\x00\x00\x00\x01", 9));
                    break;
                case 0x01: Send(Packet(0xA0, "")); return;  // DISCONNECT
                case 0x02: out = Packet(code & 0x80 ? 0xA0 : 0x90, ""); break;  // PUT
                case 0x03: out = answer_(++gets); break;  // GET
                default: return;
            }
            if (!Send(out, trickle_ && (code & 0x7F) == 0x03)) return;
        }
    }
    Answer answer_;
    bool trickle_;
    std::atomic<int> fd_{-1};
    int listener_ = -1;
    std::thread thread_;
};

// A clock that moves one second each time it is read.
ObexLimits CountingClock(std::chrono::seconds timeout, std::chrono::seconds deadline) {
    ObexLimits limits;
    limits.timeout = timeout;
    limits.deadline = deadline;
    auto ticks = std::make_shared<std::atomic<long>>(0);
    limits.now = [ticks] { return ObexLimits::Clock::time_point(std::chrono::seconds(++*ticks)); };
    return limits;
}

struct Hostile {
    const char* name;
    ScriptedPhone::Answer answer;
    bool trickle;
    const char* error;  // a part of the client's error
};

std::string RandomBytes(std::size_t n) {
    std::mt19937 random(28);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random() & 0xFF);
    return s;
}

class HostilePhone : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostilePhone, EndsTheRequestAndTheLink) {
    const Hostile& h = GetParam();
    ScriptedPhone phone(h.answer, h.trickle);
    ObexClient client(CountingClock(std::chrono::seconds(5), std::chrono::seconds(60)));
    std::string error, body;
    ASSERT_TRUE(client.ConnectOnFd(phone.pc, error)) << error;
    ASSERT_TRUE(client.Put("application/vnd.syncml+wbxml", std::string(3000, 'p'), error)) << error;
    EXPECT_FALSE(client.Get("application/vnd.syncml+wbxml", 1 << 20, body, error));
    EXPECT_NE(error.find(h.error), std::string::npos) << error;
    EXPECT_FALSE(client.Up());
    // The phone got in far fewer packets than it would have sent.
    EXPECT_LT(phone.gets.load(), 100);
    client.Disconnect();
}

const Hostile kHostile[] = {
    {"OneByteOverTheAnnouncedSize", [](int) { return Packet(0xA0, BodyHeader(std::string(4091, 'b'), true)); },
     false, "over the 4096 the PC announced"},
    {"TheLargestPacket", [](int) { return Packet(0xA0, BodyHeader(std::string(65529, 'b'), true)); }, false,
     "a packet of 65535 bytes"},
    {"RandomBytes", [](int) { return RandomBytes(5000); }, false, "not valid OBEX"},
    {"AHeaderPastItsPacket", [](int) { return Packet(0xA0, std::string("\x49\x01\x00xyz", 6)); }, false,
     "a header longer than its packet"},
    {"AHeaderShorterThanItsLength", [](int) { return Packet(0xA0, std::string("\x49\x00\x01", 3)); }, false,
     "shorter than its own length field"},
    {"NoFinalBit", [](int) { return Packet(0x20, BodyHeader("x", true)); }, false, "without its final bit"},
    {"EmptyContinues", [](int) { return Packet(0x90, ""); }, false, "did not answer the GET within 5 s"},
    {"OneBodyByteAtATime", [](int) { return Packet(0x90, BodyHeader("b", false)); }, false,
     "past its deadline of 60 s"},
    {"TrickledAnswer", [](int) { return Packet(0xA0, BodyHeader("a whole message", true)); }, true,
     "did not answer the GET within 5 s"},
};

INSTANTIATE_TEST_SUITE_P(Obex, HostilePhone, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostilePhoneDeadline, HoldsAcrossRequestsThatEachProgress) {
    // Every answer is in order and quick, but the connection as a whole may not outlast its deadline.
    ScriptedPhone phone([](int) { return Packet(0xA0, BodyHeader("msg", true)); }, false);
    ObexClient client(CountingClock(std::chrono::seconds(5), std::chrono::seconds(20)));
    std::string error, body;
    ASSERT_TRUE(client.ConnectOnFd(phone.pc, error)) << error;
    int answered = 0;
    while (answered < 1000 && client.Get("application/vnd.syncml+wbxml", 100, body, error)) ++answered;
    EXPECT_GT(answered, 0);
    EXPECT_LT(answered, 20);
    EXPECT_NE(error.find("past its deadline of 20 s"), std::string::npos) << error;
}

// A phone that writes all its answers at once and then ends the stream: each
// packet before the end is read and taken (as the fuzz target's streams do).
TEST(HostilePhoneStream, AnswersBeforeTheEndAreAllTaken) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    const std::string stream = Packet(0xA0, std::string("\x10\x00\x04\x00\xCB\x00\x00\x00\x01", 9)) +
                               Packet(0xA0, "") + Packet(0x90, BodyHeader("<SyncML>", false)) +
                               Packet(0xA0, BodyHeader("</SyncML>", true));
    ASSERT_EQ(write(sv[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    shutdown(sv[1], SHUT_WR);
    ObexClient client(CountingClock(std::chrono::seconds(5), std::chrono::seconds(60)));
    std::string error, body;
    ASSERT_TRUE(client.ConnectOnFd(sv[0], error)) << error;
    ASSERT_TRUE(client.Put("application/vnd.syncml+wbxml", "message", error)) << error;
    ASSERT_TRUE(client.Get("application/vnd.syncml+wbxml", 100, body, error)) << error;
    EXPECT_EQ(body, "<SyncML></SyncML>");
    client.Disconnect();
    close(sv[1]);
}

// `sync` itself against a phone that answers every GET with one body byte
// at a time: it ends at its deadline with an error that says so (the progress
// time-out is far longer, so a slow machine cannot end it that way first).
TEST(HostilePhoneDeadline, EndsSync) {
    syncml::test::TempHome home;
    ScriptedPhone phone([](int) { return Packet(0x90, BodyHeader("b", false)); });
    const auto r = syncml::host::test::RunTool(
        home.root(), "sync --phone tcp:127.0.0.1:" + std::to_string(phone.port) + " --data '" +
                         (home.root() / "pc").string() + "' --timeout 60 --deadline 2");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("past its deadline of 2 s"), std::string::npos) << r.err;
}

}  // namespace
