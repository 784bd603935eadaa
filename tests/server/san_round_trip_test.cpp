// Decoding every prefix of valid packages, and packages carried through the
// decoder and back out of the encoder.
#include <gtest/gtest.h>

#include <string>

#include "server/san_test_support.h"
#include "syncml/san.h"

namespace syncml::test {
namespace {

// A 255-byte identifier, fifteen syncs and vendor bytes: a package with the
// largest fields.
Bytes LargestPackage() {
    SanInspector e;
    e.SetVersion(10);
    e.SetUIMode(1);
    e.SetSessionID(0x7F01);
    const std::string id(255, 'I');
    e.SetServerURI(id.c_str());
    for (int i = 0; i < 15; ++i) {
        const std::string uri(i == 7 ? 255 : i + 1, static_cast<char>('a' + i));
        e.CreateSyncItem(206 + i % 5, (i % 2) ? 6 : 0, uri.c_str());
    }
    const Bytes vendor = MakeBytes({0, 0xFF, 0x10, 0x20});
    e.SetVenderInfo(vendor.data(), 4);
    return Encode(e);
}

struct Named {
    const char* name;
    Bytes bytes;
    std::size_t syncsEnd;  // the size of the package without its vendor bytes
};

std::vector<Named> ValidPackages() {
    const Bytes largest = LargestPackage();
    return {
        {"example", ExamplePackage(), 41},
        {"two syncs", TwoSyncPackage(), 57},
        {"largest", largest, largest.size() - 4},
    };
}

void ExpectSameValues(const SanInspector& a, const SanInspector& b, const std::string& where) {
    EXPECT_EQ(a.GetVersion(), b.GetVersion()) << where;
    EXPECT_EQ(a.GetUIMode(), b.GetUIMode()) << where;
    EXPECT_EQ(a.IsInitiator(), b.IsInitiator()) << where;
    EXPECT_EQ(a.GetSessionID(), b.GetSessionID()) << where;
    EXPECT_STREQ(a.GetServerURI(), b.GetServerURI()) << where;
    EXPECT_EQ(Bytes(a.GetDigestValue(), a.GetDigestValue() + 16), Bytes(b.GetDigestValue(), b.GetDigestValue() + 16))
        << where;
    EXPECT_EQ(a.GetSyncNum(), b.GetSyncNum()) << where;
    ASSERT_EQ(a.ItemCount(), b.ItemCount()) << where;
    for (int i = 0; i < static_cast<int>(a.ItemCount()); ++i) {
        EXPECT_EQ(a.GetSyncType(i), b.GetSyncType(i)) << where << " item " << i;
        EXPECT_EQ(a.GetContentType(i), b.GetContentType(i)) << where << " item " << i;
        EXPECT_STREQ(a.GetServerDatabaseURI(i), b.GetServerDatabaseURI(i)) << where << " item " << i;
    }
}

// Cutting a package short either loses part of a declared field, which must
// fail, or only vendor bytes, which still make a valid package with the same
// values and a shorter vendor tail.
TEST(SanRoundTrip, EveryPrefixFailsCleanlyOrDecodesConsistently) {
    for (const auto& package : ValidPackages()) {
        ASSERT_GT(package.bytes.size(), 25u) << package.name;
        SanInspector whole;
        ASSERT_EQ(DecodeExact(whole, package.bytes), 1) << package.name;
        for (std::size_t length = 0; length < package.bytes.size(); ++length) {
            const std::string where = std::string(package.name) + " cut to " + std::to_string(length);
            const Bytes prefix(package.bytes.begin(), package.bytes.begin() + static_cast<long>(length));
            SanInspector d;
            const int result = DecodeExact(d, prefix);
            EXPECT_EQ(result, length >= package.syncsEnd ? 1 : 0) << where;
            if (result == 1) {
                ExpectSameValues(d, whole, where);
                EXPECT_EQ(d.Vendor(), Bytes(prefix.begin() + static_cast<long>(package.syncsEnd), prefix.end())) << where;
            } else {
                EXPECT_EQ(d.GetVersion(), 0) << where;
                EXPECT_EQ(d.ItemCount(), 0u) << where;
            }
        }
    }
}

// Copies what a decoder holds into a fresh encoder through the public face (and
// the vendor bytes, which have no getter).
void CopyInto(const SanInspector& from, SanInspector& to) {
    ASSERT_TRUE(to.SetVersion(from.GetVersion()));
    ASSERT_TRUE(to.SetUIMode(static_cast<unsigned char>(from.GetUIMode())));
    if (from.IsInitiator()) to.SetServerInitiator();
    to.SetSessionID(from.GetSessionID());
    ASSERT_TRUE(to.SetServerURI(from.GetServerURI()));
    ASSERT_TRUE(to.SetDigestValue(from.GetDigestValue(), 16));
    for (int i = 0; i < from.GetSyncNum(); ++i) {
        ASSERT_EQ(to.CreateSyncItem(from.GetSyncType(i), from.GetContentType(i), from.GetServerDatabaseURI(i)), i);
    }
    ASSERT_TRUE(to.SetVenderInfo(from.Vendor().data(), static_cast<int>(from.Vendor().size())));
}

TEST(SanRoundTrip, DecodedPackagesEncodeToTheSameBytes) {
    for (const auto& package : ValidPackages()) {
        SanInspector decoded;
        ASSERT_EQ(DecodeExact(decoded, package.bytes), 1) << package.name;
        SanInspector encoder;
        CopyInto(decoded, encoder);
        EXPECT_EQ(Encode(encoder), package.bytes) << package.name;
    }
}

// An encoder that decoded a package can write it out again; reserved bits come out zero.
TEST(SanRoundTrip, EncoderWritesWhatItDecodedWithReservedBitsCleared) {
    Bytes p = TwoSyncPackage();
    Bytes flagged = p;
    flagged[17] |= 0x07;
    flagged[18] = flagged[19] = flagged[20] = 0xFF;
    flagged[38] |= 0x0F;
    flagged[39] |= 0x0F;
    CSAN_Encoder e;
    ASSERT_EQ(DecodeExact(e, flagged), 1);
    EXPECT_EQ(Encode(e), p);
}

}  // namespace
}  // namespace syncml::test
