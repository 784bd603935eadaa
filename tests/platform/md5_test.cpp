// MD5 against the RFC 1321 test suite, padding boundaries and split updates.
#include "platform/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace syncml::platform {
namespace {

std::string Hex(const Md5Hash& hash) {
    std::string out;
    char digits[3];
    for (uint8_t byte : hash) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        out += digits;
    }
    return out;
}

struct Case {
    std::string input;
    const char* hex;
};

TEST(Md5, Rfc1321TestSuite) {
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(Md5Digest(c.input)), c.hex) << '"' << c.input << '"';
}

// Lengths around the 56-byte padding limit and the 64-byte block size, where the
// length field spills into an extra block. Expected values from:
//   head -c N /dev/zero | tr '\0' 'a' | openssl dgst -md5 -r
TEST(Md5, PaddingBoundaries) {
    const struct {
        std::size_t length;
        const char* hex;
    } cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},  {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {120, "5f61c0ccad4cac44c75ff505e1f1e537"}, {128, "e510683b3f5ffe4093d021808bc6ff70"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(Md5Digest(std::string(c.length, 'a'))), c.hex) << c.length;
}

// The same bytes fed in pieces of every size give the same hash as one call.
TEST(Md5, SplitUpdatesMatchOneCall) {
    std::string data;
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<char>(i * 7 + 3));
    const Md5Hash whole = Md5Digest(data);
    for (std::size_t piece = 1; piece <= 130; ++piece) {
        Md5 md5;
        for (std::size_t at = 0; at < data.size(); at += piece) md5.Update(std::string_view(data).substr(at, piece));
        EXPECT_EQ(md5.Final(), whole) << "pieces of " << piece;
    }
}

// head -c 1000000 /dev/zero | tr '\0' a | openssl dgst -md5 -r  → 7707d6ae4e027c70eea2a935c2296f21
TEST(Md5, MillionA) {
    Md5 md5;
    const std::string chunk(1000, 'a');
    for (int i = 0; i < 1000; ++i) md5.Update(chunk);
    EXPECT_EQ(Hex(md5.Final()), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, NullWithZeroLength) {
    EXPECT_EQ(Hex(Md5Digest(nullptr, 0)), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
}  // namespace syncml::platform
