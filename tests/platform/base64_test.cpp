// Base64 against the RFC 4648 test vectors, binary round trips and malformed text.
#include "platform/base64.h"

#include <gtest/gtest.h>

namespace syncml::platform {
namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

// RFC 4648, section 10.
const Vector kRfc4648[] = {
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesRfc4648Vectors) {
    for (const auto& v : kRfc4648) EXPECT_EQ(Base64Encode(v.bytes), v.text) << v.bytes;
}

TEST(Base64, DecodesRfc4648Vectors) {
    for (const auto& v : kRfc4648) {
        std::string out = "stale";
        EXPECT_TRUE(Base64Decode(v.text, out)) << v.text;
        EXPECT_EQ(out, v.bytes) << v.text;
    }
}

TEST(Base64, AlphabetEndsAndBinaryRoundTrip) {
    // 0xFB 0xFF 0xBF uses '+' and '/', the two characters that differ between alphabets.
    EXPECT_EQ(Base64Encode(std::string("\xFB\xFF\xBF", 3)), "+/+/");
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    for (std::size_t length = 0; length <= all.size(); ++length) {
        const std::string bytes = all.substr(256 - length);
        std::string back;
        ASSERT_TRUE(Base64Decode(Base64Encode(bytes), back)) << length;
        EXPECT_EQ(back, bytes) << length;
    }
}

TEST(Base64, DecodingTolerance) {
    const struct {
        std::string text;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"Zm9v\r\nYmFy", true, "foobar"},   // wrapped lines
        {" Zm 9v\tYg = = ", true, "foob"},  // white space anywhere, even inside the padding
        {"Zm9vYg", true, "foob"},           // padding left out
        {"Zm9vYmE", true, "fooba"},
        {"Zh==", true, "f"},                // unused low bits set: ignored
        {"Z", false, ""},                   // a lone character holds no byte
        {"Zm9vY", false, ""},
        {"Zg=", false, ""},                 // half the padding
        {"Zg===", false, ""},
        {"Z===", false, ""},
        {"=", false, ""},
        {"Zm9v=", false, ""},               // padding after a full group
        {"Zg==Zg==", false, ""},            // data after the padding
        {"Zm9v!", false, ""},               // outside the alphabet
        {"Zm-_", false, ""},                // the URL-safe alphabet is another encoding
        {std::string("Zm\0v", 4), false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(Base64Decode(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

// A decoder of outside input says where the text went wrong.
TEST(Base64, FailureNamesTheOffset) {
    const struct {
        std::string text;
        std::size_t at;
    } cases[] = {
        {"Zm9v!", 4},        // outside the alphabet
        {"Zm 9v\n<b>", 6},  // white space counts in the offset
        {"Zg==Zg==", 4},     // data after the padding
        {"=", 0},
        {"Zm9vY", 5},        // ends inside a group
        {"Zg=", 3},          // half the padding: the text ends too early
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        std::size_t at = 99;
        EXPECT_FALSE(Base64Decode(c.text, out, at)) << c.text;
        EXPECT_EQ(at, c.at) << c.text;
        EXPECT_EQ(out, "") << c.text;
    }
}

}  // namespace
}  // namespace syncml::platform
