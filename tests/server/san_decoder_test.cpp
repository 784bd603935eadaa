// CSAN_Decoder: every value of decoded packages, the refusals with their
// reasons, doubling without Reset, and the text getters.
#include <gtest/gtest.h>

#include <string>

#include "server/san_parse.h"
#include "server/san_test_support.h"
#include "syncml/san.h"

namespace syncml::test {
namespace {

using server::SanParseError;

// The offsets that later tests patch in this package are the 16-byte digest, then header bytes 16
// to 23 with the identifier length at 23, the one-byte identifier "S" at 24, the body byte at 25,
// and a single sync made of its type at 26, a three-byte content type at 27–29, the URI length at
// 30 and the ten-byte URI, 41 bytes in all.
TEST(SanDecoder, ExamplePackageGivesBackEveryValue) {
    CSAN_Decoder d;
    ASSERT_EQ(DecodeExact(d, ExamplePackage()), 1);
    EXPECT_EQ(d.GetVersion(), 12);
    EXPECT_STREQ(d.GetVersionText(), "SyncML/1.2");
    EXPECT_EQ(d.GetUIMode(), 0);
    EXPECT_EQ(d.IsInitiator(), 1);
    EXPECT_EQ(d.GetSessionID(), 1);
    EXPECT_STREQ(d.GetServerURI(), "S");
    EXPECT_EQ(d.GetSyncNum(), 1);
    EXPECT_EQ(Bytes(d.GetDigestValue(), d.GetDigestValue() + 16), Bytes(16, 0));
    EXPECT_EQ(d.GetSyncType(0), 206);
    EXPECT_EQ(d.GetContentType(0), 7);
    EXPECT_STREQ(d.GetContentTypeText(0), "text/x-vcard (0x07)");
    EXPECT_STREQ(d.GetServerDatabaseURI(0), "./devinf11");
}

TEST(SanDecoder, TwoSyncPackageWithVendorDataAndReservedBits) {
    Bytes p = TwoSyncPackage();
    // Set reserved bits everywhere; the decoder keeps them as read.
    p[17] |= 0x05;  // top three of the 27 header bits
    p[20] = 0x42;
    // The identifier "com.example.ds" is 14 bytes long, so the body byte sits at 38 and the first
    // sync starts at 39.
    p[38] |= 0x0C;  // body nibble (byte 24 + 14)
    p[39] |= 0x03;  // first sync's nibble
    SanInspector d;
    ASSERT_EQ(DecodeExact(d, p), 1);
    EXPECT_EQ(d.GetVersion(), 11);
    EXPECT_STREQ(d.GetVersionText(), "SyncML/1.1");
    EXPECT_EQ(d.GetUIMode(), 3);
    EXPECT_EQ(d.IsInitiator(), 1);
    EXPECT_EQ(d.GetSessionID(), 0xBEEF);
    EXPECT_STREQ(d.GetServerURI(), "com.example.ds");
    EXPECT_EQ(d.GetSyncNum(), 2);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.GetDigestValue()[i], i);
    EXPECT_EQ(d.GetSyncType(0), 207);
    EXPECT_EQ(d.GetContentType(0), 6);
    EXPECT_STREQ(d.GetServerDatabaseURI(0), "cal");
    EXPECT_EQ(d.GetSyncType(1), 210);
    EXPECT_EQ(d.GetContentType(1), 3);
    EXPECT_STREQ(d.GetServerDatabaseURI(1), "notes");
    EXPECT_EQ(d.Vendor(), MakeBytes({0x01, 0x02, 0xFF}));
    EXPECT_EQ(d.HeaderFutureUse(), 0x05000042);
    EXPECT_EQ(d.BodyFutureUse(), 0x0C);
    EXPECT_EQ(d.ItemFutureUse(0), 0x03);
    // The second sync's reserved bits were left alone, so it reads 0.
    EXPECT_EQ(d.ItemFutureUse(1), 0);
}

TEST(SanDecoder, AbsentItemsGiveMinusOneAndEmptyText) {
    CSAN_Decoder d;
    // In the first round nothing has been decoded yet; in the second, index 1 is still absent
    // because the package holds only item 0.
    for (int round = 0; round < 2; ++round) {  // before and after a one-item decode
        for (int i : {-1, 1, 2, 1000, -1000}) {
            EXPECT_EQ(d.GetSyncType(i), -1) << i;
            EXPECT_EQ(d.GetContentType(i), -1) << i;
            EXPECT_STREQ(d.GetContentTypeText(i), "") << i;
            EXPECT_STREQ(d.GetServerDatabaseURI(i), "") << i;
        }
        ASSERT_EQ(DecodeExact(d, ExamplePackage()), 1);
    }
}

TEST(SanDecoder, TextGetters) {
    const struct {
        // The version is this 16-bit value shifted right by 6, so 0x0280 gives 10 and
        // "SyncML/1.0", 0x02C0 gives 11 and 0x0300 gives 12.
        int versionBits;  // bytes 16, 17 (high bits)
        int content;
        const char* versionText;
        const char* contentText;
    } cases[] = {
        {0x0280, 7, "SyncML/1.0", "text/x-vcard (0x07)"},
        {0x02C0, 6, "SyncML/1.1", "text/x-vcalendar (0x06)"},
        {0x0300, 3, "SyncML/1.2", "text/plain (0x03)"},
        {0x0300, 0, "SyncML/1.2", "Not Specified (0x00)"},
    };
    for (const auto& c : cases) {
        Bytes p = ExamplePackage();
        p[16] = static_cast<unsigned char>(c.versionBits >> 8);
        p[17] = static_cast<unsigned char>(c.versionBits & 0xFF);
        // The lowest of the three content-type bytes at 27–29.
        p[29] = static_cast<unsigned char>(c.content);
        CSAN_Decoder d;
        ASSERT_EQ(DecodeExact(d, p), 1) << c.versionText;
        EXPECT_STREQ(d.GetVersionText(), c.versionText);
        EXPECT_STREQ(d.GetContentTypeText(0), c.contentText);
    }
    // A decoder that has never decoded anything still gives empty texts, not null.
    CSAN_Decoder empty;
    EXPECT_STREQ(empty.GetVersionText(), "");
    EXPECT_STREQ(empty.GetServerURI(), "");
}

// An identifier is text: a NUL inside it ends what the getter shows.
TEST(SanDecoder, IdentifierWithNulEndsTheText) {
    Bytes p = ExamplePackage();
    // Length 3 and two inserted bytes after the 'S' at 24 shift the body byte and the sync two
    // bytes later; the URI still reads correctly, so lengths and not NULs decide where each field
    // ends.
    p[23] = 3;
    p.insert(p.begin() + 25, {'\0', 'Z'});  // identifier "S\0Z"
    CSAN_Decoder d;
    ASSERT_EQ(DecodeExact(d, p), 1);
    EXPECT_STREQ(d.GetServerURI(), "S");
    EXPECT_STREQ(d.GetServerDatabaseURI(0), "./devinf11");
}

TEST(SanDecoder, AcceptsEveryServerAlertedSyncTypeAndLongestTexts) {
    for (int type = 206; type <= 210; ++type) {
        Bytes p = ExamplePackage();
        // The sync type is 200 plus the high nibble of byte 26; for example 208 is written as
        // 0x80.
        p[26] = static_cast<unsigned char>((type - 200) << 4);
        CSAN_Decoder d;
        ASSERT_EQ(DecodeExact(d, p), 1) << type;
        EXPECT_EQ(d.GetSyncType(0), type);
    }
    // A 255-byte identifier and fifteen syncs with 255-byte URIs.
    Bytes p(16, 0);
    // Bytes 16–17 hold 0x0300, which is version 12, and the last header byte declares an
    // identifier of 255 bytes.
    for (int b : {0x03, 0x00, 0, 0, 0, 0, 0, 255}) p.push_back(static_cast<unsigned char>(b));
    Append(p, std::string(255, 'i'));
    // The high nibble 15 declares fifteen syncs.
    p.push_back(0xF0);
    for (int i = 0; i < 15; ++i) {
        // Each sync has type nibble 6 (206), content type 0x000007 and a URI length of 255.
        for (int b : {0x60, 0, 0, 7, 255}) p.push_back(static_cast<unsigned char>(b));
        Append(p, std::string(255, static_cast<char>('a' + i)));
    }
    CSAN_Decoder d;
    ASSERT_EQ(DecodeExact(d, p), 1);
    EXPECT_EQ(std::string(d.GetServerURI()), std::string(255, 'i'));
    EXPECT_EQ(d.GetSyncNum(), 15);
    // Sync 14 is filled with 'a' + 14, which is 'o'.
    EXPECT_EQ(std::string(d.GetServerDatabaseURI(14)), std::string(255, 'o'));
}

// Each refusal, with the reason the parser gives, so that a case cannot pass by
// failing for some other reason.
TEST(SanDecoder, Refusals) {
    struct Case {
        const char* name;
        Bytes bytes;
        SanParseError reason;
    };
    const Bytes example = ExamplePackage();
    // Each case is the example with a few single bytes overwritten in place.
    auto with = [&](std::initializer_list<std::pair<int, int>> changes) {
        Bytes p = example;
        for (const auto& [at, value] : changes) p[at] = static_cast<unsigned char>(value);
        return p;
    };
    // With 41 bytes, an identifier length of 18 would end at 42, and 17 uses every byte up to 40
    // so no body byte is left; 0x20 and 0xF0 at 25 declare more syncs than follow; a URI length of
    // 11 or 255 at 30 runs past the end.
    const Case cases[] = {
        {"empty", {}, SanParseError::kTooShort},
        {"24 bytes", Bytes(example.begin(), example.begin() + 24), SanParseError::kTooShort},
        {"version 0", with({{16, 0}, {17, 0x08}}), SanParseError::kBadVersion},
        {"version 9", with({{16, 0x02}, {17, 0x48}}), SanParseError::kBadVersion},
        {"version 13", with({{16, 0x03}, {17, 0x48}}), SanParseError::kBadVersion},
        {"version 1023", with({{16, 0xFF}, {17, 0xC8}}), SanParseError::kBadVersion},
        {"identifier past the end", with({{23, 18}}), SanParseError::kTruncatedIdentifier},
        {"no body byte", with({{23, 17}}), SanParseError::kMissingBody},
        {"no syncs", with({{25, 0x00}}), SanParseError::kNoSyncs},
        {"no syncs, reserved bits set", with({{25, 0x0F}}), SanParseError::kNoSyncs},
        {"sync type 200", with({{26, 0x00}}), SanParseError::kBadSyncType},
        {"sync type 205", with({{26, 0x50}}), SanParseError::kBadSyncType},
        {"sync type 211", with({{26, 0xB0}}), SanParseError::kBadSyncType},
        {"sync type 215", with({{26, 0xF0}}), SanParseError::kBadSyncType},
        {"content type 5", with({{29, 0x05}}), SanParseError::kBadContentType},
        {"content type 0x000107", with({{28, 0x01}}), SanParseError::kBadContentType},
        {"content type 0x010007", with({{27, 0x01}}), SanParseError::kBadContentType},
        {"URI past the end", with({{30, 11}}), SanParseError::kTruncatedURI},
        {"URI length 255", with({{30, 255}}), SanParseError::kTruncatedURI},
        {"second sync missing", with({{25, 0x20}}), SanParseError::kTruncatedSync},
        {"fifteen syncs declared", with({{25, 0xF0}}), SanParseError::kTruncatedSync},
    };
    for (const auto& c : cases) {
        CSAN_Header header;
        CSAN_Body body;
        unsigned char digest[16];
        // The parser is called directly so that both the reason and the offset can be checked.
        const server::SanParseResult result = server::ParseSanPackage(c.bytes.data(), c.bytes.size(), header, body, digest);
        EXPECT_EQ(result.error, c.reason) << c.name;
        // The library's error keeps the offset and says whether the input was cut or wrong.
        const Error error = result.ToError();
        EXPECT_EQ(error.offset, result.offset) << c.name;
        // These five reasons mean the input stopped too early; every other reason means a value
        // was wrong.
        const bool cut = c.reason == SanParseError::kTooShort || c.reason == SanParseError::kTruncatedIdentifier ||
                         c.reason == SanParseError::kMissingBody || c.reason == SanParseError::kTruncatedSync ||
                         c.reason == SanParseError::kTruncatedURI;
        EXPECT_EQ(error.code, cut ? ErrorCode::kTruncated : ErrorCode::kMalformed) << c.name;
        EXPECT_NE(error.Text().find("notification package: "), std::string::npos) << error.Text();
        CSAN_Decoder d;
        // Every refused case also makes the decoder's own DecodeData wrapper return 0.
        EXPECT_EQ(DecodeExact(d, c.bytes), 0) << c.name;
    }
}

TEST(SanDecoder, RefusesNullAndNegativeLength) {
    CSAN_Decoder d;
    // A null buffer is refused even with a plausible length, and a negative length is refused even
    // with real data.
    EXPECT_EQ(d.DecodeData(nullptr, 41), 0);
    const Bytes p = ExamplePackage();
    EXPECT_EQ(d.DecodeData(p.data(), -1), 0);
    EXPECT_EQ(d.DecodeData(p.data(), -41), 0);
}

// A refused package leaves the decoder exactly as it was.
TEST(SanDecoder, FailedDecodeChangesNothing) {
    SanInspector d;
    ASSERT_EQ(DecodeExact(d, TwoSyncPackage()), 1);
    Bytes bad = ExamplePackage();
    bad[29] = 0x05;  // fails at the sync, after the header and digest were read
    EXPECT_EQ(DecodeExact(d, bad), 0);
    // Every value checked here is still the one TwoSyncPackage set.
    EXPECT_EQ(d.GetVersion(), 11);
    EXPECT_STREQ(d.GetServerURI(), "com.example.ds");
    EXPECT_EQ(d.GetSessionID(), 0xBEEF);
    EXPECT_EQ(d.GetDigestValue()[15], 15);
    EXPECT_EQ(d.GetSyncNum(), 2);
    EXPECT_EQ(d.ItemCount(), 2u);
    EXPECT_EQ(d.Vendor(), MakeBytes({0x01, 0x02, 0xFF}));
}

TEST(SanDecoder, SecondDecodeWithoutResetDoublesTheItems) {
    SanInspector d;
    const Bytes p = ExamplePackage();
    // The same package decoded twice adds its sync again instead of replacing it.
    ASSERT_EQ(DecodeExact(d, p), 1);
    ASSERT_EQ(DecodeExact(d, p), 1);
    EXPECT_EQ(d.ItemCount(), 2u);
    EXPECT_EQ(d.GetSyncNum(), 1) << "the number of syncs is the last package's";
    EXPECT_EQ(d.GetSyncType(1), 206);
    EXPECT_STREQ(d.GetServerDatabaseURI(1), "./devinf11");

    // A different package appends its items after the held ones and replaces the rest.
    ASSERT_EQ(DecodeExact(d, TwoSyncPackage()), 1);
    EXPECT_EQ(d.ItemCount(), 4u);
    EXPECT_EQ(d.GetSyncNum(), 2);
    EXPECT_EQ(d.GetSyncType(2), 207);
    EXPECT_STREQ(d.GetServerDatabaseURI(3), "notes");
    EXPECT_STREQ(d.GetServerURI(), "com.example.ds");
    EXPECT_EQ(d.Vendor(), MakeBytes({0x01, 0x02, 0xFF}));

    // Reset empties the held items, so the next decode starts again from index 0.
    d.Reset();
    ASSERT_EQ(DecodeExact(d, p), 1);
    EXPECT_EQ(d.ItemCount(), 1u);
    EXPECT_EQ(d.GetSyncType(1), -1);
    EXPECT_TRUE(d.Vendor().empty()) << "a package without vendor bytes replaces the old ones";
}

TEST(SanDecoder, ResetClearsEverything) {
    SanInspector d;
    Bytes p = TwoSyncPackage();
    // A nonzero reserved byte, so that the HeaderFutureUse check below shows that Reset clears it.
    p[20] = 0x42;
    ASSERT_EQ(DecodeExact(d, p), 1);
    d.Reset();
    EXPECT_EQ(d.GetVersion(), 0);
    EXPECT_STREQ(d.GetVersionText(), "");
    EXPECT_EQ(d.GetUIMode(), 0);
    EXPECT_EQ(d.IsInitiator(), 0);
    EXPECT_EQ(d.GetSessionID(), 0);
    EXPECT_STREQ(d.GetServerURI(), "");
    EXPECT_EQ(d.GetSyncNum(), 0);
    EXPECT_EQ(Bytes(d.GetDigestValue(), d.GetDigestValue() + 16), Bytes(16, 0));
    EXPECT_EQ(d.GetSyncType(0), -1);
    EXPECT_EQ(d.ItemCount(), 0u);
    EXPECT_TRUE(d.Vendor().empty());
    EXPECT_EQ(d.HeaderFutureUse(), 0);
    // A reset encoder builds a package from scratch again.
    ASSERT_TRUE(d.SetVersion(12));
    EXPECT_EQ(d.CreateSyncItem(206, 7, "./devinf11"), 0);
    EXPECT_EQ(d.GetSyncNum(), 1);
}

}  // namespace
}  // namespace syncml::test
