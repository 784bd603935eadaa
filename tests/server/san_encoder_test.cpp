// CSAN_Encoder: the example package byte for byte, the setters' acceptance
// rules, the bit layout and the refusals of EncodeData.
#include <gtest/gtest.h>

#include <string>

#include "server/san_test_support.h"
#include "syncml/san.h"

namespace syncml::test {
namespace {

// Fills an encoder with the example package's values: version 12, UI mode 0, server initiator,
// session 1, identifier "S" and one sync of type 206 with content 7 and URI "./devinf11". An
// ASSERT failing here returns only from this helper, and the calling test goes on to compare
// whatever was set.
void FillExample(CSAN_Encoder& e) {
    ASSERT_TRUE(e.SetVersion(12));
    ASSERT_TRUE(e.SetUIMode(0));
    e.SetServerInitiator();
    e.SetSessionID(1);
    ASSERT_TRUE(e.SetServerURI("S"));
    ASSERT_EQ(e.CreateSyncItem(206, 7, "./devinf11"), 0);
}

TEST(SanEncoder, ExamplePackageByteForByte) {
    CSAN_Encoder e;
    FillExample(e);
    const Bytes bytes = Encode(e);
    // 41 bytes are 16 digest bytes, 7 header bytes, the identifier length and "S", the sync-count
    // byte, 5 fixed sync bytes and the 10-byte URI "./devinf11".
    ASSERT_EQ(bytes.size(), 41u);
    EXPECT_EQ(bytes, ExamplePackage());
    // The fields called out one by one, in case the shared fixture were wrong too.
    EXPECT_EQ(bytes[16], 0x03);
    // Version 12 splits into 12 >> 2 = 3 in byte 16 and 12 & 3 = 0 in the top bits of byte 17, so
    // byte 17 holds only the initiator bit 0x08.
    EXPECT_EQ(bytes[17], 0x08);
    EXPECT_EQ(bytes[21], 0x00);
    EXPECT_EQ(bytes[22], 0x01);
    EXPECT_EQ(bytes[23], 0x01);
    // Byte 25 holds the sync count in its high nibble: one sync gives 0x10. Byte 26 holds 206 −
    // 200 = 6 in the high nibble, giving 0x60.
    EXPECT_EQ(bytes[25], 0x10);
    EXPECT_EQ(bytes[26], 0x60);
    EXPECT_EQ(bytes[27], 0x00);
    EXPECT_EQ(bytes[28], 0x00);
    EXPECT_EQ(bytes[29], 0x07);
    EXPECT_EQ(bytes[30], 0x0A);
}

// Two syncs, a 14-byte identifier and vendor bytes 01 02 FF, with digest bytes 0..15, must give
// the shared two-sync fixture. The second CreateSyncItem returning 1 shows indices follow the
// order of creation.
TEST(SanEncoder, TwoSyncPackageWithVendorDataAndDigest) {
    SanInspector e;
    ASSERT_TRUE(e.SetVersion(11));
    ASSERT_TRUE(e.SetUIMode(3));
    e.SetServerInitiator();
    e.SetSessionID(0xBEEF);
    ASSERT_TRUE(e.SetServerURI("com.example.ds"));
    ASSERT_EQ(e.CreateSyncItem(207, 6, "cal"), 0);
    ASSERT_EQ(e.CreateSyncItem(210, 3, "notes"), 1);
    const unsigned char vendor[] = {0x01, 0x02, 0xFF};
    ASSERT_TRUE(e.SetVenderInfo(vendor, 3));
    unsigned char digest[16];
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<unsigned char>(i);
    ASSERT_TRUE(e.SetDigestValue(digest, 16));
    EXPECT_EQ(Encode(e), TwoSyncPackage());
}

// Byte 16 holds the version's high bits, byte 17 its low two bits, the UI mode and the initiator.
TEST(SanEncoder, HeaderBitLayout) {
    // Traced for version 10, UI mode 1, initiator set: byte 16 is 10 >> 2 = 2, and byte 17 is (10
    // & 3) << 6 = 0x80, plus 1 << 4 = 0x10, plus 0x08, giving 0x98. The session follows high byte
    // first in bytes 21..22, after three zero bytes.
    const struct {
        int version;
        unsigned char uiMode;
        bool initiator;
        unsigned short session;
        Bytes expected;  // bytes 16..22
    } cases[] = {
        {10, 0, false, 0x0000, MakeBytes({0x02, 0x80, 0, 0, 0, 0x00, 0x00})},
        {10, 1, true, 0x1234, MakeBytes({0x02, 0x98, 0, 0, 0, 0x12, 0x34})},
        {11, 2, false, 0x00FF, MakeBytes({0x02, 0xE0, 0, 0, 0, 0x00, 0xFF})},
        {12, 3, true, 0xFFFF, MakeBytes({0x03, 0x38, 0, 0, 0, 0xFF, 0xFF})},
        {12, 0, false, 0x8000, MakeBytes({0x03, 0x00, 0, 0, 0, 0x80, 0x00})},
    };
    for (const auto& c : cases) {
        CSAN_Encoder e;
        ASSERT_TRUE(e.SetVersion(c.version));
        ASSERT_TRUE(e.SetUIMode(c.uiMode));
        if (c.initiator) e.SetServerInitiator();
        e.SetSessionID(c.session);
        ASSERT_EQ(e.CreateSyncItem(206, 0, "x"), 0);
        const Bytes bytes = Encode(e);
        // With no identifier the fixed part is 25 bytes: 16 digest, 7 header, a zero length byte
        // and the sync count. One sync with URI "x" adds 5 + 1.
        ASSERT_EQ(bytes.size(), 25u + 5 + 1);
        EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 23), c.expected) << c.version << '/' << int{c.uiMode};
        EXPECT_EQ(bytes[23], 0) << "an identifier never set has length 0";
    }
}

// Each sync: type − 200 in the high nibble, the 24-bit content type high byte
// first, the URI length, the URI.
TEST(SanEncoder, SyncItemLayout) {
    const struct {
        int type;
        int content;
        Bytes expected;  // the five fixed bytes
    } cases[] = {
        {200, 0, MakeBytes({0x00, 0, 0, 0x00, 2})}, {206, 7, MakeBytes({0x60, 0, 0, 0x07, 2})},
        {208, 6, MakeBytes({0x80, 0, 0, 0x06, 2})}, {210, 3, MakeBytes({0xA0, 0, 0, 0x03, 2})},
    };
    for (const auto& c : cases) {
        CSAN_Encoder e;
        ASSERT_TRUE(e.SetVersion(12));
        ASSERT_EQ(e.CreateSyncItem(c.type, c.content, "db"), 0);
        const Bytes bytes = Encode(e);
        ASSERT_EQ(bytes.size(), 25u + 5 + 2);
        // With no identifier the sync count moves to byte 24, and the sync's five fixed bytes
        // start at 25.
        EXPECT_EQ(bytes[24], 0x10);
        EXPECT_EQ(Bytes(bytes.begin() + 25, bytes.begin() + 30), c.expected) << c.type;
        EXPECT_EQ(std::string(bytes.begin() + 30, bytes.end()), "db");
    }
}

TEST(SanEncoder, SizeIsHeaderPlusSyncsPlusVendorData) {
    CSAN_Encoder e;
    ASSERT_TRUE(e.SetVersion(12));
    const std::string id(255, 'i');
    ASSERT_TRUE(e.SetServerURI(id.c_str()));
    const std::string uris[] = {"a", std::string(255, 'u'), "./Contacts"};
    for (const auto& uri : uris) ASSERT_GE(e.CreateSyncItem(206, 7, uri.c_str()), 0);
    const Bytes vendor(1000, 0x5A);
    ASSERT_TRUE(e.SetVenderInfo(vendor.data(), static_cast<int>(vendor.size())));
    const Bytes bytes = Encode(e);
    // Every length adds up with nothing padded: 255 identifier bytes, then each sync adds 5 plus
    // its URI (1, 255 and 10), and the 1000 vendor bytes come last, unchanged.
    EXPECT_EQ(bytes.size(), 25u + 255 + (5 + 1) + (5 + 255) + (5 + 10) + 1000);
    EXPECT_EQ(Bytes(bytes.end() - 1000, bytes.end()), vendor);
}

TEST(SanEncoder, SetVersionAcceptsOnlyTheThreeVersions) {
    // Every case starts from 11, so a refused value must leave 11 in place. 1034 is 1024 + 10, so
    // its low bits match an accepted version, yet it is still refused.
    const struct { int value; bool ok; } cases[] = {
        {0, false}, {9, false}, {10, true}, {11, true}, {12, true}, {13, false}, {-12, false}, {1034, false},
    };
    for (const auto& c : cases) {
        CSAN_Encoder e;
        ASSERT_TRUE(e.SetVersion(11));
        EXPECT_EQ(e.SetVersion(c.value), c.ok) << c.value;
        EXPECT_EQ(e.GetVersion(), c.ok ? c.value : 11) << c.value;
    }
}

// The field has two bits: 4 and up would change the version bits, so they are refused.
TEST(SanEncoder, SetUIModeAcceptsOnlyTwoBits) {
    const struct { int value; bool ok; } cases[] = {
        {0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {17, false}, {18, false}, {255, false},
    };
    for (const auto& c : cases) {
        CSAN_Encoder e;
        ASSERT_TRUE(e.SetUIMode(2));
        EXPECT_EQ(e.SetUIMode(static_cast<unsigned char>(c.value)), c.ok) << c.value;
        EXPECT_EQ(e.GetUIMode(), c.ok ? c.value : 2) << c.value;
        ASSERT_TRUE(e.SetVersion(12));
        ASSERT_EQ(e.CreateSyncItem(206, 7, "x"), 0);
        const Bytes bytes = Encode(e);
        ASSERT_FALSE(bytes.empty());
        // Version 12 puts 0x03 in byte 16 and zero in the top two bits of byte 17. If a UI mode
        // leaked past its two bits, one of these two checks would catch it.
        EXPECT_EQ(bytes[16], 0x03) << "the version bits stay intact";
        EXPECT_EQ(bytes[17] >> 6, 0) << c.value;
    }
}

TEST(SanEncoder, SetServerURIRefusesTooLongOrNullAndKeepsTheOldText) {
    CSAN_Encoder e;
    ASSERT_TRUE(e.SetServerURI("old"));
    // 255 is the largest count the one-byte identifier length at byte 23 can hold, so 256
    // characters are refused. A refused call, or a null one, keeps "old".
    const std::string longest(255, 'x');
    const std::string tooLong(256, 'x');
    EXPECT_FALSE(e.SetServerURI(tooLong.c_str()));
    EXPECT_STREQ(e.GetServerURI(), "old");
    EXPECT_FALSE(e.SetServerURI(nullptr));
    EXPECT_STREQ(e.GetServerURI(), "old");
    EXPECT_TRUE(e.SetServerURI(longest.c_str()));
    EXPECT_EQ(e.GetServerURI(), longest);
    EXPECT_TRUE(e.SetServerURI(""));
    EXPECT_STREQ(e.GetServerURI(), "");
    EXPECT_TRUE(e.SetServerURI("a"));  // a shorter text leaves nothing of the longer one behind
    EXPECT_STREQ(e.GetServerURI(), "a");
}

TEST(SanEncoder, CreateSyncItemAcceptanceRules) {
    const std::string longest(255, 'u');
    const std::string tooLong(256, 'u');
    const struct {
        int type;
        int content;
        const char* uri;
        bool ok;
    } cases[] = {
        {199, 7, "x", false}, {200, 7, "x", true},  {205, 7, "x", true},  {210, 7, "x", true},
        {211, 7, "x", false}, {-1, 7, "x", false},  {206, 5, "x", false}, {206, 1, "x", false},
        {206, 0x107, "x", false}, {206, -7, "x", false}, {206, 0, "x", true}, {206, 3, "x", true},
        {206, 6, "x", true},  {206, 7, "", true},   {206, 7, nullptr, false},
        {206, 7, longest.c_str(), true}, {206, 7, tooLong.c_str(), false},
    };
    // Each case first adds a good item at index 0. An accepted item therefore gets index 1 and
    // makes the count 2. A refused one returns -1, leaves the count at 1, and GetSyncType(1) then
    // reports -1. Among the content types checked, 0, 3, 6 and 7 pass, and 1, 5, 0x107 and -7
    // fail.
    for (const auto& c : cases) {
        CSAN_Encoder e;
        ASSERT_EQ(e.CreateSyncItem(206, 7, "first"), 0);
        const int index = e.CreateSyncItem(c.type, c.content, c.uri);
        EXPECT_EQ(index, c.ok ? 1 : -1) << c.type << '/' << c.content;
        EXPECT_EQ(e.GetSyncNum(), c.ok ? 2 : 1);
        EXPECT_EQ(e.GetSyncType(1), c.ok ? c.type : -1);
        if (c.ok) {
            EXPECT_EQ(e.GetContentType(1), c.content);
            EXPECT_STREQ(e.GetServerDatabaseURI(1), c.uri);
        }
    }
}

TEST(SanEncoder, CreateSyncItemReturnsIndicesAndStopsAtFifteen) {
    CSAN_Encoder e;
    EXPECT_EQ(e.CreateSyncItem(211, 7, "x"), -1);
    EXPECT_EQ(e.CreateSyncItem(206, 5, "x"), -1);
    // 206 + i % 5 cycles through 206..210, so all fifteen items are valid types and the only thing
    // that stops the sixteenth is the count.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(e.CreateSyncItem(206 + i % 5, 7, "x"), i);
    // The number of syncs is a 4-bit field: a sixteenth item could not be counted.
    EXPECT_EQ(e.CreateSyncItem(206, 7, "x"), -1);
    EXPECT_EQ(e.GetSyncNum(), 15);
    ASSERT_TRUE(e.SetVersion(12));
    const Bytes bytes = Encode(e);
    // The version is set after the items, and encoding still works. Fifteen one-character URIs
    // give 25 + 15 × 6 = 115 bytes, and byte 24 is 15 << 4 = 0xF0.
    ASSERT_EQ(bytes.size(), 25u + 15 * 6);
    EXPECT_EQ(bytes[24], 0xF0);
}

TEST(SanEncoder, SetDigestValueTakesExactlySixteenBytes) {
    unsigned char digest[17];
    for (int i = 0; i < 17; ++i) digest[i] = static_cast<unsigned char>(0xA0 + i);
    CSAN_Encoder e;
    EXPECT_FALSE(e.SetDigestValue(digest, 15));
    EXPECT_FALSE(e.SetDigestValue(digest, 17));
    EXPECT_FALSE(e.SetDigestValue(digest, 0));
    EXPECT_FALSE(e.SetDigestValue(nullptr, 16));
    // A new encoder's digest is sixteen zero bytes, and no refused call changes it.
    EXPECT_EQ(Bytes(e.GetDigestValue(), e.GetDigestValue() + 16), Bytes(16, 0));
    EXPECT_TRUE(e.SetDigestValue(digest, 16));
    EXPECT_EQ(Bytes(e.GetDigestValue(), e.GetDigestValue() + 16), Bytes(digest, digest + 16));
    ASSERT_TRUE(e.SetVersion(12));
    ASSERT_EQ(e.CreateSyncItem(206, 7, "x"), 0);
    const Bytes bytes = Encode(e);
    // The digest set here is written as the first 16 bytes of the package, as given.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 16), Bytes(digest, digest + 16));
}

TEST(SanEncoder, SetVenderInfoReplacesAndRefusesBadArguments) {
    SanInspector e;
    const unsigned char first[] = {1, 2, 3, 4};
    const unsigned char second[] = {9, 8};
    EXPECT_TRUE(e.SetVenderInfo(first, 4));
    EXPECT_TRUE(e.SetVenderInfo(second, 2));
    EXPECT_EQ(e.Vendor(), MakeBytes({9, 8})) << "replaced, not appended";
    EXPECT_FALSE(e.SetVenderInfo(first, -1));
    EXPECT_FALSE(e.SetVenderInfo(nullptr, 3));
    EXPECT_EQ(e.Vendor(), MakeBytes({9, 8}));
    // A null pointer with length 0 is accepted and empties the vendor data. With a non-zero
    // length, the same null pointer is refused.
    EXPECT_TRUE(e.SetVenderInfo(nullptr, 0));
    EXPECT_TRUE(e.Vendor().empty());
}

// A refused EncodeData leaves the caller's pointer and length untouched.
TEST(SanEncoder, EncodeDataRefusals) {
    const struct {
        const char* name;
        void (*setup)(CSAN_Encoder&);
    } cases[] = {
        {"no sync item", [](CSAN_Encoder& e) { e.SetVersion(12); }},
        {"empty URI", [](CSAN_Encoder& e) { e.SetVersion(12); e.CreateSyncItem(206, 7, ""); }},
        {"empty URI after a good one",
         [](CSAN_Encoder& e) { e.SetVersion(12); e.CreateSyncItem(206, 7, "a"); e.CreateSyncItem(207, 7, ""); }},
        {"items of two decodes",
         [](CSAN_Encoder& e) {
             // The example package is decoded twice into the same encoder, and that state must
             // also make EncodeData refuse.
             const Bytes p = ExamplePackage();
             e.DecodeData(p.data(), static_cast<int>(p.size()));
             e.DecodeData(p.data(), static_cast<int>(p.size()));
         }},
    };
    for (const auto& c : cases) {
        CSAN_Encoder e;
        c.setup(e);
        // The pointer starts at a local sentinel and the length at -7. Any write that EncodeData
        // makes on refusal would change one of them.
        unsigned char sentinel = 0;
        unsigned char* p = &sentinel;
        int n = -7;
        EXPECT_EQ(e.EncodeData(p, n), 0) << c.name;
        EXPECT_EQ(p, &sentinel) << c.name;
        EXPECT_EQ(n, -7) << c.name;
    }
}

// What the decoder refuses, the encoder may still write: its sync-type range
// is 200..210, and a version never set is written as 0.
TEST(SanEncoder, WritesPackagesTheDecoderRefuses) {
    CSAN_Encoder unset;
    ASSERT_EQ(unset.CreateSyncItem(206, 7, "x"), 0);
    Bytes bytes = Encode(unset);
    // 31 = 25 fixed bytes + 5 + the URI "x". Byte 16 is 0 because the version was never set, and
    // the encoder writes it anyway.
    ASSERT_EQ(bytes.size(), 31u);
    EXPECT_EQ(bytes[16], 0);
    CSAN_Decoder d;
    EXPECT_EQ(DecodeExact(d, bytes), 0);

    CSAN_Encoder clientType;
    ASSERT_TRUE(clientType.SetVersion(12));
    // Type 200 lies inside the encoder's 200..210 range, yet the decoder refuses it. The same
    // decoder is reused after its earlier refusal.
    ASSERT_EQ(clientType.CreateSyncItem(200, 7, "x"), 0);
    bytes = Encode(clientType);
    ASSERT_EQ(bytes.size(), 31u);
    EXPECT_EQ(DecodeExact(d, bytes), 0);
}

}  // namespace
}  // namespace syncml::test
