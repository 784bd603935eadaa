// A modem port switched to OBEX: the scanner of the phone's AT answers, and
// the whole path over a pseudo-terminal pair — the PC opens the port, sends
// the switch command and syncs; the phone's side answers the command and
// serves OBEX — plus a phone that refuses the switch or never answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/obex/obex_phone.h"
#include "core/obex/obex_server.h"
#include "core/obex/phone_sync.h"
#include "core/obex/tty_modem.h"
#include "support/temp_home.h"

namespace {

using namespace syncml::host;

struct Scan {
    const char* received;
    AtReply reply;
    const char* line;
};

class AtAnswer : public ::testing::TestWithParam<Scan> {};

TEST_P(AtAnswer, IsReadLineByLine) {
    std::string line;
    EXPECT_EQ(ScanAtReply(GetParam().received, line), GetParam().reply);
    EXPECT_EQ(line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AtAnswer,
    ::testing::Values(Scan{"", AtReply::Incomplete, ""}, Scan{"CONNECT", AtReply::Incomplete, ""},
                      Scan{"\r\nCONNECT\r\n", AtReply::Connect, ""}, Scan{"CONNECT 115200\n", AtReply::Connect, ""},
                      Scan{"AT+CPROT=0\r\r\nCONNECT\r\n", AtReply::Connect, ""},  // the command echoed
                      Scan{"\r\nOK\r\n", AtReply::Incomplete, ""}, Scan{"\r\nERROR\r\n", AtReply::Refused, "ERROR"},
                      Scan{"\r\n+CME ERROR: 3\r\n", AtReply::Refused, "+CME ERROR: 3"},
                      Scan{"\r\nNO CARRIER\r\n", AtReply::Refused, "NO CARRIER"},
                      Scan{"\r\nERRORS ahead\r\nCONNECT\r\n", AtReply::Connect, ""}));

TEST(AtAnswerLimit, EndlessNoiseIsRefused) {
    std::string line;
    EXPECT_EQ(ScanAtReply(std::string(kMaxAtAnswer, 'x'), line), AtReply::Incomplete);
    EXPECT_EQ(ScanAtReply(std::string(kMaxAtAnswer + 1, 'x'), line), AtReply::Refused);
    EXPECT_EQ(ScanAtReply(std::string(kMaxAtAnswer + 1, '\n'), line), AtReply::Refused);
}

// A pseudo-terminal pair: the phone holds the master, the PC opens the slave by its path.
class Pty : public ::testing::Test {
protected:
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        path_ = ptsname(master_);
        // Held open so that the master never reads the end of a slave that is not opened yet.
        holder_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(holder_, 0);
        std::string error;
        ASSERT_TRUE(MakeRaw(holder_, error)) << error;
    }
    void TearDown() override {
        if (phone_.joinable()) phone_.join();
        close(holder_);
        close(master_);
    }

    int master_ = -1, holder_ = -1;
    std::string path_;
    std::thread phone_;
};

TEST_F(Pty, SyncThroughAModemPortSwitchedToObex) {
    syncml::test::TempHome home;
    ObexPhone phone;
    phone.Phone().FindDatastore("./contacts")->Add("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Modem;Port\r\nEND:VCARD\r\n");
    std::atomic<bool> stop{false};
    ObexConnectionReport report;
    std::string phoneError;
    phone_ = std::thread([&] {
        if (AnswerObexSwitch(master_, std::chrono::seconds(10), phoneError))
            report = ServeObexConnection(master_, phone, stop);
    });
    PhoneSyncOptions o;
    std::string error;
    ASSERT_TRUE(ParseObexAddress("tty:" + path_, o.address, error)) << error;
    o.profile = FindPcProfile("k750i", error);
    o.data = home.root() / "pc";
    o.datastores = {{"contacts", "./contacts"}};
    o.timeout = std::chrono::seconds(10);
    PhoneSyncResult result;
    ASSERT_TRUE(RunPhoneSync(o, {}, result, error)) << error;
    phone_.join();
    EXPECT_EQ(phoneError, "");
    ASSERT_TRUE(result.Ok()) << result.datastores[0].error;
    EXPECT_EQ(result.datastores[0].received, 1);
    EXPECT_TRUE(report.connected);
    EXPECT_TRUE(report.disconnected);
    EXPECT_TRUE(phone.Phone().SessionComplete());
}

TEST_F(Pty, APhoneThatRefusesTheSwitchIsReported) {
    phone_ = std::thread([&] {
        char buf[64];
        const ssize_t n = read(master_, buf, sizeof buf);  // the command
        if (n > 0) (void)!write(master_, "\r\nERROR\r\n", 9);
    });
    int fd = -1;
    std::string error;
    EXPECT_FALSE(OpenModemPort(path_, std::chrono::seconds(5), fd, error));
    EXPECT_NE(error.find("refused to switch"), std::string::npos) << error;
    EXPECT_NE(error.find("answered ERROR"), std::string::npos) << error;
}

TEST_F(Pty, AModemThatNeverAnswersTimesOut) {
    int fd = -1;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(OpenModemPort(path_, std::chrono::milliseconds(300), fd, error));
    EXPECT_NE(error.find("no CONNECT"), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    char buf[64] = {};
    ASSERT_GT(read(master_, buf, sizeof buf - 1), 0);
    EXPECT_EQ(std::string(buf), std::string(kObexSwitchCommand) + "\r");  // what went out
}

}  // namespace
