// The notification digest against values derived by hand with openssl and
// base64, and the verification of received packages.
#include "server/san_digest.h"

#include <gtest/gtest.h>

#include <string>

#include "server/san_test_support.h"

namespace syncml::test {
namespace {

using server::ComputeSanDigest;
using server::SanDigest;
using server::SignSanPackage;
using server::VerifySanDigest;

SanDigest FromHex(const char* hex) {
    SanDigest out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return out;
}

SanDigest DigestOf(const Bytes& package, std::string_view id, std::string_view password, std::string_view nonce) {
    return ComputeSanDigest(id, password, nonce, package.data() + 16, package.size() - 16);
}

// Expected values computed with (n1.bin: bytes 16..40 of the example package,
// n2.bin: bytes 16..59 of the two-sync package):
//   printf '\x03\x08\x00\x00\x00\x00\x01\x01S\x10\x60\x00\x00\x07\x0a./devinf11' > n1.bin
//   printf '\x02\xf8\x00\x00\x00\xbe\xef\x0ecom.example.ds\x20\x70\x00\x00\x06\x03cal\xa0\x00\x00\x03\x05notes\x01\x02\xff' > n2.bin
//   A=$(printf '%s' 'S:secret' | openssl dgst -md5 -binary | base64)       # esDvM0utT40URANxzX5NjA==
//   B=$(openssl dgst -md5 -binary n1.bin | base64)                          # NdWLgeR5Ko+dCl5O0vlXJg==
//   printf '%s' "$A:nonce123:$B" | openssl dgst -md5 -binary | xxd -p       # → case 1
//   A=$(printf '%s' 'S:' | openssl dgst -md5 -binary | base64)
//   printf '%s' "$A::$B" | openssl dgst -md5 -binary | xxd -p               # → case 2
//   A=$(printf '%s' 'com.example.ds:p@ss:word' | openssl dgst -md5 -binary | base64)  # bk9KVDDu2BC+E2IzEpTM4Q==
//   B=$(openssl dgst -md5 -binary n2.bin | base64)                          # iuh6eVA444VmxP0RvKJtzw==
//   { printf '%s:' "$A"; printf '\x00\x01\xfe\xff'; printf ':%s' "$B"; } | openssl dgst -md5 -binary | xxd -p
//                                                                           # → case 3 (a binary nonce)
TEST(SanDigest, MatchesValuesDerivedWithIndependentTools) {
    const struct {
        Bytes package;
        std::string id, password, nonce;
        const char* hex;
    } cases[] = {
        {ExamplePackage(), "S", "secret", "nonce123", "0597690825de123d5acca1a8428295d8"},
        {ExamplePackage(), "S", "", "", "e7b031655bbb8ef6a767366e77e2d17a"},
        {TwoSyncPackage(), "com.example.ds", "p@ss:word", std::string("\x00\x01\xfe\xff", 4),
         "969127f387c01036812c732c031b4da0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DigestOf(c.package, c.id, c.password, c.nonce), FromHex(c.hex)) << c.hex;
        // The digest field itself is not hashed: other digest bytes give the same value.
        Bytes other = c.package;
        for (int i = 0; i < 16; ++i) other[i] = 0xEE;
        EXPECT_EQ(DigestOf(other, c.id, c.password, c.nonce), FromHex(c.hex)) << c.hex;
    }
}

Bytes SignedExample() {
    Bytes p = ExamplePackage();
    const SanDigest d = FromHex("0597690825de123d5acca1a8428295d8");  // S / secret / nonce123, above
    std::copy(d.begin(), d.end(), p.begin());
    return p;
}

TEST(SanDigest, VerifiesAGoodPackage) {
    const Bytes p = SignedExample();
    EXPECT_TRUE(VerifySanDigest(p.data(), static_cast<int>(p.size()), "S", "secret", "nonce123"));
}

TEST(SanDigest, RejectsAnyChangedByteOrWrongCredentials) {
    const Bytes good = SignedExample();
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes p = good;
        p[i] ^= 0x01;
        EXPECT_FALSE(VerifySanDigest(p.data(), static_cast<int>(p.size()), "S", "secret", "nonce123")) << i;
    }
    const int n = static_cast<int>(good.size());
    EXPECT_FALSE(VerifySanDigest(good.data(), n, "S", "Secret", "nonce123"));
    EXPECT_FALSE(VerifySanDigest(good.data(), n, "S", "secret", "nonce124"));
    EXPECT_FALSE(VerifySanDigest(good.data(), n, "T", "secret", "nonce123"));
    EXPECT_FALSE(VerifySanDigest(good.data(), n - 1, "S", "secret", "nonce123")) << "a byte missing";
    Bytes longer = good;
    longer.push_back(0);
    EXPECT_FALSE(VerifySanDigest(longer.data(), n + 1, "S", "secret", "nonce123")) << "a byte added";
    EXPECT_FALSE(VerifySanDigest(good.data(), 15, "S", "secret", "nonce123"));
    EXPECT_FALSE(VerifySanDigest(good.data(), -1, "S", "secret", "nonce123"));
    EXPECT_FALSE(VerifySanDigest(nullptr, n, "S", "secret", "nonce123"));
}

TEST(SanDigest, SignedEncoderPackageVerifies) {
    CSAN_Encoder e;
    ASSERT_TRUE(e.SetVersion(12));
    e.SetServerInitiator();
    e.SetSessionID(1);
    ASSERT_TRUE(e.SetServerURI("S"));
    ASSERT_EQ(e.CreateSyncItem(206, 7, "./devinf11"), 0);
    ASSERT_TRUE(SignSanPackage(e, "secret", "nonce123"));
    EXPECT_EQ(Encode(e), SignedExample());
    // Signing again gives the same digest, since the digest bytes are not hashed.
    ASSERT_TRUE(SignSanPackage(e, "secret", "nonce123"));
    const Bytes p = Encode(e);
    EXPECT_TRUE(VerifySanDigest(p.data(), static_cast<int>(p.size()), "S", "secret", "nonce123"));
}

TEST(SanDigest, SignRefusesAPackageThatCannotBeEncoded) {
    CSAN_Encoder e;  // no sync item
    unsigned char digest[16];
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(i);
    ASSERT_TRUE(e.SetDigestValue(digest, 16));
    EXPECT_FALSE(SignSanPackage(e, "secret", "nonce123"));
    EXPECT_EQ(Bytes(e.GetDigestValue(), e.GetDigestValue() + 16), Bytes(digest, digest + 16));
}

}  // namespace
}  // namespace syncml::test
