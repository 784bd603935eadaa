// The OBEX exchange itself, between the tool's client and server over a
// socket pair: CONNECT gives a connection id that every request carries, PUT
// and GET carry the SyncML type and bodies of any size arrive whole; bodies
// over the limits, requests without the connection id, other types and other
// targets are refused.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/obex/obex_client.h"
#include "core/obex/obex_headers.h"
#include "core/obex/obex_link.h"
#include "core/obex/obex_server.h"

namespace {

using namespace syncml::host;

constexpr const char* kWbxml = "application/vnd.syncml+wbxml";

struct Recording : ObexEndpoint {
    std::vector<std::string> puts, putTypes, getTypes;
    std::string answer = "phone message";
    Answer fetchAnswer = Answer::Ok;
    int connects = 0;
    void Connected() override { ++connects; }
    Answer Deliver(std::string_view type, std::string_view body) override {
        putTypes.emplace_back(type);
        puts.emplace_back(body);
        return Answer::Ok;
    }
    Answer Fetch(std::string_view type, std::string& body) override {
        getTypes.emplace_back(type);
        body = answer;
        return fetchAnswer;
    }
};

// A server thread on one end of a socket pair; the test's side is `pc`.
class Exchange : public ::testing::Test {
protected:
    void Start(ObexServerLimits limits = {}) {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        pc = sv[0];
        phoneFd_ = sv[1];
        server_ = std::thread([this, limits] { report = ServeObexConnection(phoneFd_, phone, stop_, limits); });
    }
    void TearDown() override {
        stop_ = true;
        if (server_.joinable()) server_.join();
        if (phoneFd_ >= 0) close(phoneFd_);
    }
    void Finish() {
        if (server_.joinable()) server_.join();
    }

    Recording phone;
    ObexConnectionReport report;
    int pc = -1;

private:
    int phoneFd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

TEST_F(Exchange, ConnectPutGetDisconnect) {
    Start();
    ObexClient client;
    std::string error;
    ASSERT_TRUE(client.ConnectOnFd(pc, error)) << error;
    EXPECT_TRUE(client.HasConnectionId());
    const std::string big(100 * 1024, 'b');
    ASSERT_TRUE(client.Put(kWbxml, "first", error)) << error;
    ASSERT_TRUE(client.Put("application/vnd.syncml+xml", big, error)) << error;
    phone.answer = std::string(100 * 1024, 'a');
    std::string got;
    ASSERT_TRUE(client.Get(kWbxml, 1 << 20, got, error)) << error;
    EXPECT_EQ(got, phone.answer);
    client.Disconnect();
    Finish();
    EXPECT_EQ(phone.connects, 1);
    EXPECT_EQ(phone.puts, (std::vector<std::string>{"first", big}));
    EXPECT_EQ(phone.putTypes, (std::vector<std::string>{kWbxml, "application/vnd.syncml+xml"}));
    EXPECT_EQ(phone.getTypes, (std::vector<std::string>{kWbxml}));
    EXPECT_TRUE(report.connected);
    EXPECT_TRUE(report.disconnected);
    EXPECT_EQ(report.end, "disconnected");
}

TEST_F(Exchange, BodiesOverTheLimitsAreRefused) {
    Start(ObexServerLimits{1000, std::chrono::seconds(10)});
    ObexClient client(ObexLimits{std::chrono::seconds(5), 64 * 1024});
    std::string error, got;
    ASSERT_TRUE(client.ConnectOnFd(pc, error)) << error;
    // The phone's side refuses a PUT over its limit and the link stays usable.
    EXPECT_FALSE(client.Put(kWbxml, std::string(1001, 'x'), error));
    EXPECT_NE(error.find("answered the PUT with"), std::string::npos) << error;
    ASSERT_TRUE(client.Put(kWbxml, std::string(1000, 'x'), error)) << error;
    // The PC takes no more than the agent's room (or its own limit), and the link is then closed.
    phone.answer = std::string(5000, 'a');
    EXPECT_FALSE(client.Get(kWbxml, 4999, got, error));
    EXPECT_NE(error.find("larger than 4999 bytes"), std::string::npos) << error;
    EXPECT_FALSE(client.Up());
}

TEST_F(Exchange, ThePcsLimitBoundsEvenALargerRoom) {
    Start();
    ObexClient client(ObexLimits{std::chrono::seconds(5), 4096});
    std::string error, got;
    ASSERT_TRUE(client.ConnectOnFd(pc, error)) << error;
    phone.answer = std::string(4097, 'a');
    EXPECT_FALSE(client.Get(kWbxml, 1 << 20, got, error));
    EXPECT_NE(error.find("larger than 4096 bytes"), std::string::npos) << error;
}

TEST_F(Exchange, OtherTypesAreRefusedAndAnEmptyAnswerIsAnError) {
    Start();
    ObexClient client;
    std::string error, got;
    ASSERT_TRUE(client.ConnectOnFd(pc, error)) << error;
    EXPECT_FALSE(client.Put("text/plain", "x", error));
    EXPECT_NE(error.find("answered the PUT"), std::string::npos) << error;
    EXPECT_TRUE(phone.puts.empty());
    phone.answer.clear();
    EXPECT_FALSE(client.Get(kWbxml, 100, got, error));
    EXPECT_NE(error.find("without a message"), std::string::npos) << error;
}

TEST_F(Exchange, ACutLinkEndsTheRequestAtOnce) {
    Start();
    ObexClient client(ObexLimits{std::chrono::seconds(20)});
    std::string error, got;
    ASSERT_TRUE(client.ConnectOnFd(pc, error)) << error;
    phone.fetchAnswer = ObexEndpoint::Answer::Drop;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Get(kWbxml, 100, got, error));
    EXPECT_NE(error.find("link to the phone was lost"), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(client.Up());
    Finish();
    EXPECT_EQ(report.end, "dropped by the phone");
}

// Requests from a client that does not keep to the binding: openobex used directly.
struct RawClient {
    obex_t* handle = nullptr;
    bool done = false;
    int response = 0;
    static void OnEvent(obex_t* h, obex_object_t*, int, int event, int, int rsp) {
        auto* self = static_cast<RawClient*>(OBEX_GetUserData(h));
        if (event == OBEX_EV_REQDONE || event == OBEX_EV_LINKERR || event == OBEX_EV_PARSEERR) {
            self->done = true;
            self->response = event == OBEX_EV_REQDONE ? rsp : -1;
        }
    }
    int fd;
    explicit RawClient(int socket) : fd(socket) {
        handle = OBEX_Init(OBEX_TRANS_FD, &OnEvent, 0);
        OBEX_SetUserData(handle, this);
        FdOBEX_TransportSetup(handle, fd, fd, 0);
    }
    ~RawClient() { OBEX_Cleanup(handle); }
    int Send(int command, int headerId, std::string_view value) {
        obex_object_t* o = OBEX_ObjectNew(handle, static_cast<std::uint8_t>(command));
        obex_headerdata_t hv{};
        hv.bs = reinterpret_cast<const std::uint8_t*>(value.data());
        if (headerId != 0) OBEX_ObjectAddHeader(handle, o, static_cast<std::uint8_t>(headerId), hv,
                                                static_cast<std::uint32_t>(value.size()), 0);
        done = false;
        OBEX_Request(handle, o);
        for (int i = 0; i < 50 && !done; ++i) {
            const int r = PollObex(handle, fd, std::chrono::milliseconds(100));
            if (!done && r < 0) return -1;
        }
        return done ? response : -2;
    }
};

TEST_F(Exchange, RequestsOutsideTheSyncMLConnectionAreRefused) {
    Start();
    RawClient raw(pc);
    // Another service is refused (openobex's refusal of a CONNECT does not parse as a response on
    // the other end, so it shows as a failed request), the SyncML one is taken.
    EXPECT_NE(raw.Send(OBEX_CMD_CONNECT, obex_header::kTarget, "FOLDER-BROWSING"), OBEX_RSP_SUCCESS);
    EXPECT_EQ(phone.connects, 0);
    EXPECT_EQ(raw.Send(OBEX_CMD_CONNECT, obex_header::kTarget, "SYNCML-SYNC"), OBEX_RSP_SUCCESS);
    EXPECT_EQ(phone.connects, 1);
    // Connected, but a PUT without the connection id is not taken.
    const std::string type = std::string(kWbxml) + '\0';
    EXPECT_EQ(raw.Send(OBEX_CMD_PUT, obex_header::kType, type), OBEX_RSP_SERVICE_UNAVAILABLE);
    EXPECT_TRUE(phone.puts.empty());
}

}  // namespace
