// The phone addresses: every form read and written back, the malformed ones
// refused with a message that says what is expected, and the links that need
// hardware failing clearly on a machine without it.
#include <gtest/gtest.h>

#include <chrono>

#include "core/obex/obex_address.h"
#include "core/obex/obex_client.h"

namespace {

using namespace syncml::host;

// Good holds an address that must parse, the link kind expected, and the exact text
// FormatObexAddress must give back for it.
struct Good {
    const char* text;
    LinkKind kind;
    const char* written;  // FormatObexAddress of the result
};

class GoodAddress : public ::testing::TestWithParam<Good> {};

// Each address goes through a round trip: it is parsed, its kind is checked, and it is formatted
// again.
TEST_P(GoodAddress, IsReadAndWrittenBack) {
    ObexAddress a;
    std::string error;
    ASSERT_TRUE(ParseObexAddress(GetParam().text, a, error)) << error;
    EXPECT_EQ(a.kind, GetParam().kind);
    EXPECT_EQ(FormatObexAddress(a), GetParam().written);
}

// The cases show that hex pairs come back in upper case, an optional channel after the six pairs
// is kept, and a TCP host may be a name or an IPv6 address in brackets.
INSTANTIATE_TEST_SUITE_P(
    Forms, GoodAddress,
    ::testing::Values(Good{"bt:00:1A:2b:3C:4d:5E", LinkKind::Bluetooth, "bt:00:1A:2B:3C:4D:5E"},
                      Good{"bt:00:1A:2B:3C:4D:5E:7", LinkKind::Bluetooth, "bt:00:1A:2B:3C:4D:5E:7"},
                      Good{"bt:FF:FF:FF:FF:FF:FF:30", LinkKind::Bluetooth, "bt:FF:FF:FF:FF:FF:FF:30"},
                      Good{"usb:0", LinkKind::Usb, "usb:0"}, Good{"usb:12", LinkKind::Usb, "usb:12"},
                      Good{"tty:/dev/ttyACM0", LinkKind::Tty, "tty:/dev/ttyACM0"},
                      Good{"tcp:127.0.0.1:650", LinkKind::Tcp, "tcp:127.0.0.1:650"},
                      Good{"tcp:phone-bridge.local:65535", LinkKind::Tcp, "tcp:phone-bridge.local:65535"},
                      Good{"tcp:[::1]:9000", LinkKind::Tcp, "tcp:[::1]:9000"}));

// A channel after the six pairs is parsed as a number, and with no channel it reads 0. A bracketed
// IPv6 host is stored without its brackets.
TEST(ObexAddress, FieldsOfEachForm) {
    ObexAddress a;
    std::string error;
    ASSERT_TRUE(ParseObexAddress("bt:00:1a:2B:3c:4D:5e:3", a, error));
    EXPECT_EQ(a.bluetooth, (std::array<std::uint8_t, 6>{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}));
    EXPECT_EQ(a.channel, 3);
    ASSERT_TRUE(ParseObexAddress("bt:00:1a:2B:3c:4D:5e", a, error));
    EXPECT_EQ(a.channel, 0);  // looked up when the link opens
    ASSERT_TRUE(ParseObexAddress("usb:4", a, error));
    EXPECT_EQ(a.usbInterface, 4);
    ASSERT_TRUE(ParseObexAddress("tcp:[fe80::1]:650", a, error));
    EXPECT_EQ(a.host, "fe80::1");
    EXPECT_EQ(a.port, 650);
    // Port 0 only where a listener takes any free port.
    EXPECT_FALSE(ParseObexAddress("tcp:127.0.0.1:0", a, error));
    ASSERT_TRUE(ParseObexAddress("tcp:127.0.0.1:0", a, error, true));
    EXPECT_EQ(a.port, 0);
}

struct Bad {
    const char* text;
    const char* message;  // a part of the error
};

class BadAddress : public ::testing::TestWithParam<Bad> {};

// a.port is set beforehand, so a failed parse must leave at least that field unchanged.
TEST_P(BadAddress, IsRefusedWithWhatIsExpected) {
    ObexAddress a;
    a.port = 4242;
    std::string error;
    EXPECT_FALSE(ParseObexAddress(GetParam().text, a, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(a.port, 4242);  // untouched
}

// The messages group the failures. No known prefix gives "not a phone address" or "unknown kind of
// link". A Bluetooth channel must be 1 to 30, and a USB interface 0 to 255, even for a number as
// large as 99999999999. A tty path must be absolute and free of control characters. A TCP port
// must be 1 to 65535, and IPv6 needs brackets.
INSTANTIATE_TEST_SUITE_P(
    Forms, BadAddress,
    ::testing::Values(Bad{"", "not a phone address"}, Bad{"00:1A:2B:3C:4D:5E", "unknown kind of link"},
                      Bad{"/dev/ttyACM0", "not a phone address"}, Bad{"irda:0", "unknown kind of link"},
                      Bad{"bt:", "six pairs"}, Bad{"bt:00:1A:2B:3C:4D", "six pairs"},
                      Bad{"bt:00:1A:2B:3C:4D:5G", "six pairs"}, Bad{"bt:00-1A-2B-3C-4D-5E", "six pairs"},
                      Bad{"bt:00:1A:2B:3C:4D:5E:0", "from 1 to 30"}, Bad{"bt:00:1A:2B:3C:4D:5E:31", "from 1 to 30"},
                      Bad{"bt:00:1A:2B:3C:4D:5E:", "from 1 to 30"}, Bad{"bt:00:1A:2B:3C:4D:5E:1x", "from 1 to 30"},
                      Bad{"bt:00:1A:2B:3C:4D:5EE", "from 1 to 30"}, Bad{"usb:", "from 0 to 255"},
                      Bad{"usb:-1", "from 0 to 255"}, Bad{"usb:256", "from 0 to 255"},
                      Bad{"usb:99999999999", "from 0 to 255"}, Bad{"tty:", "absolute device path"},
                      Bad{"tty:ttyACM0", "absolute device path"}, Bad{"tty:/dev/tty\x01", "control character"},
                      Bad{"tcp:127.0.0.1", "needs a port"}, Bad{"tcp::650", "host is missing"},
                      Bad{"tcp:127.0.0.1:", "from 1 to 65535"}, Bad{"tcp:127.0.0.1:65536", "from 1 to 65535"},
                      Bad{"tcp:127.0.0.1:0", "from 1 to 65535"}, Bad{"tcp:::1:650", "in brackets"},
                      Bad{"tcp:[::1]650", "in brackets"}, Bad{"tcp:[::1", "in brackets"},
                      Bad{"tcp:a b:650", "letters, digits"}));

// Links that need a Bluetooth adapter or a USB phone fail with a message that
// says what to check, and do so quickly; a modem port or TCP peer that is not
// there fails the same way.
TEST(ObexLinkWithoutHardware, FailsClearly) {
    // Each address must parse, yet Connect must fail with the listed text. The client must not be
    // up afterwards.
    const std::pair<const char*, const char*> cases[] = {
        {"bt:00:11:22:33:44:55:1", "Bluetooth adapter"},
        {"bt:00:11:22:33:44:55", "Bluetooth"},
        {"usb:0", "USB"},
        {"tty:/dev/no-such-modem-port", "cannot open /dev/no-such-modem-port"},
        {"tcp:127.0.0.1:1", "cannot connect to 127.0.0.1:1"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        ObexAddress a;
        std::string error;
        ASSERT_TRUE(ParseObexAddress(text, a, error)) << error;
        // Each case gets a new client with a 3 s limit, so no state carries over from the case
        // before.
        ObexClient client(ObexLimits{std::chrono::seconds(3)});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Connect(a, error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_FALSE(client.Up());
        // Ten seconds leaves room over the 3 s limit while still catching a link attempt that
        // hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

}  // namespace
