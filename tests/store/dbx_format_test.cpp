// The .dbx encoder and parser: golden bytes, round trips, and tables of
// truncated and corrupted files.
#include "store/dbx_format.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>

#include "golden_dbx.h"
#include "store_probe.h"
#include "support/counting_allocator.h"


namespace syncml::store {
namespace {

using test::Bytes;
using test::DataOf;
using test::kFirstRecordEnd;
using test::kGolden;


std::unique_ptr<SSyncML_CT_Item> Item(int handle, const char* uid, const std::string& data, const char* parent,
                                      SYNCML_CT_ITEM_STATUS status = SYNCML_CT_ITEM_SYNCED) {
    // The data is copied into the item with a matching dataLength. Status defaults to synced,
    // which the encoder writes.
    auto item = std::make_unique<SSyncML_CT_Item>();
    item->handle = handle;
    item->uid = uid;
    item->data.assign(data.begin(), data.end());
    item->dataLength = static_cast<int>(data.size());
    item->parentUid = parent;
    item->status = status;
    return item;
}

DbxParseResult Parse(const std::string& bytes, CxString& anchor, CSyncMLItemList& items) {
    return ParseDbx(bytes.data(), bytes.size(), anchor, items);
}

// The PRE_ADD and PRE_DELETE items are not written, so four items encode as the two records of
// kGolden.
TEST(DbxFormat, EncodesGoldenBytesSkippingPendingItems) {
    CSyncMLItemList items;
    items.Append(Item(7, "u1", "ab", ""));
    items.Append(Item(99, "pending", "zz", "", SYNCML_CT_ITEM_PRE_ADD));
    items.Append(Item(0x01020304, "x", "", "p"));
    items.Append(Item(98, "gone", "", "", SYNCML_CT_ITEM_PRE_DELETE));
    std::string out;
    ASSERT_TRUE(EncodeDbx("A1", items, out));
    EXPECT_EQ(out, kGolden);
}

TEST(DbxFormat, ParsesGoldenBytes) {
    CxString anchor;
    CSyncMLItemList items;
    const DbxParseResult result = Parse(kGolden, anchor, items);
    ASSERT_TRUE(result.ok()) << DbxFaultName(result.fault);
    EXPECT_EQ(result.records, 2);
    // The parse consumes exactly the whole file, and a loaded item's sendOffset starts at -1.
    EXPECT_EQ(result.offset, kGolden.size());
    EXPECT_EQ(anchor, "A1");
    ASSERT_EQ(items.GetCount(), 2);
    const SSyncML_CT_Item& a = *items.GetAt(0);
    EXPECT_EQ(a.handle, 7);
    EXPECT_EQ(a.uid, "u1");
    EXPECT_EQ(DataOf(a), "ab");
    EXPECT_EQ(a.dataLength, 2);
    EXPECT_EQ(a.parentUid, "");
    EXPECT_EQ(a.status, SYNCML_CT_ITEM_SYNCED);
    EXPECT_EQ(a.sendOffset, -1);
    const SSyncML_CT_Item& b = *items.GetAt(1);
    EXPECT_EQ(b.handle, 0x01020304);
    EXPECT_EQ(b.uid, "x");
    EXPECT_TRUE(b.data.empty());
    EXPECT_EQ(b.dataLength, 0);
    EXPECT_EQ(b.parentUid, "p");
}

TEST(DbxFormat, AnchorOnlyStoreAndTrailingBytes) {
    // The record count and the anchor length are 32-bit little-endian. The length 3 covers "abc",
    // and a zero byte follows the text.
    const std::string empty = Bytes({0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0});
    CSyncMLItemList none;
    std::string out;
    ASSERT_TRUE(EncodeDbx("abc", none, out));
    EXPECT_EQ(out, empty);

    CxString anchor;
    CSyncMLItemList items;
    EXPECT_TRUE(Parse(empty, anchor, items).ok());
    EXPECT_EQ(anchor, "abc");
    EXPECT_EQ(items.GetCount(), 0);

    // Bytes after the N-th record are not looked at.
    CSyncMLItemList more;
    // Parsing stops after the announced number of records, so the appended "junk" neither fails
    // the parse nor adds an item.
    EXPECT_TRUE(Parse(kGolden + "junk", anchor, more).ok());
    EXPECT_EQ(more.GetCount(), 2);
}

TEST(DbxFormat, EmptyUidWrittenBySaveLoadsBack) {
    CSyncMLItemList items;
    items.Append(Item(5, "", "d", ""));
    std::string out;
    ASSERT_TRUE(EncodeDbx("A", items, out));
    // An empty uid encodes to exactly these 28 bytes and loads back as "". A non-empty uid whose
    // text starts with a zero byte is rejected instead.
    EXPECT_EQ(out, Bytes({1, 0, 0, 0, 1, 0, 0, 0, 'A', 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'd', 0, 0, 0, 0}));
    CxString anchor;
    CSyncMLItemList back;
    ASSERT_TRUE(Parse(out, anchor, back).ok());
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetAt(0)->uid, "");
}

TEST(DbxFormat, RoundTripKeepsBytesAndItems) {
    CSyncMLItemList items;
    // The data holds zero and 0xff bytes, a uid appears twice, the handle is INT_MAX and the data
    // is 70000 bytes long. Re-encoding the parsed list must reproduce the first encoding byte for
    // byte.
    items.Append(Item(1, "a", std::string("\0\x01\xff", 3), "folder/1"));
    items.Append(Item(INT_MAX, "a", "", ""));  // duplicate uid, kept in order
    items.Append(Item(3, "c", std::string(70000, 'z'), ""));
    std::string first;
    ASSERT_TRUE(EncodeDbx("20240102T030405Z", items, first));
    CxString anchor;
    CSyncMLItemList back;
    ASSERT_TRUE(Parse(first, anchor, back).ok());
    std::string second;
    ASSERT_TRUE(EncodeDbx(anchor, back, second));
    EXPECT_EQ(first, second);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(DataOf(*back.GetAt(0)), std::string("\0\x01\xff", 3));
    EXPECT_EQ(back.GetAt(1)->handle, INT_MAX);
    EXPECT_EQ(back.GetAt(2)->dataLength, 70000);
}

// Cutting the golden file anywhere fails the parse and keeps exactly the
// records that were complete before the cut.
TEST(DbxFormat, TruncatedAtEveryOffset) {
    for (std::size_t cut = 0; cut < kGolden.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        // "old" reveals whether the parse overwrote the anchor before failing.
        CxString anchor = "old";
        CSyncMLItemList items;
        const DbxParseResult result = Parse(kGolden.substr(0, cut), anchor, items);
        EXPECT_FALSE(result.ok());
        EXPECT_LE(result.offset, cut);
        // A cut file is always "truncated", at the offset of the field that was cut.
        EXPECT_EQ(result.ToError().code, ErrorCode::kTruncated);
        EXPECT_EQ(result.ToError().offset, result.offset);
        // Cuts before kFirstRecordEnd keep no record, and cuts at or after it keep one. Since cut
        // stays below the file size, the second record is never complete.
        const int complete = cut < kFirstRecordEnd ? 0 : 1;
        EXPECT_EQ(result.records, complete);
        EXPECT_EQ(items.GetCount(), complete);
        if (cut < 11) {
            EXPECT_EQ(anchor, "old");  // the anchor's bytes never all arrived
        } else {
            EXPECT_EQ(anchor, "A1");
        }
    }
}

// Each case overwrites one 32-bit field of kGolden and names the fault the parse must report and
// how many records survive before it.
struct Corruption {
    const char* name;
    std::size_t offset;  // of a 32-bit field in the golden file
    int32_t value;
    DbxFault fault;
    int records;
};

// A count above the records present fails when the third handle is missing, with both real records
// kept. Huge lengths report "past end" and negative ones report "negative", INT_MIN included.
const Corruption kCorruptions[] = {
    {"negative count", 0, -1, DbxFault::kNegativeCount, 0},
    {"most negative count", 0, INT_MIN, DbxFault::kNegativeCount, 0},
    {"count beyond the records", 0, INT_MAX, DbxFault::kShortHandle, 2},
    {"one record too many", 0, 3, DbxFault::kShortHandle, 2},
    {"negative anchor length", 4, -1, DbxFault::kNegativeAnchorLength, 0},
    {"huge anchor length", 4, INT_MAX, DbxFault::kAnchorPastEnd, 0},
    {"anchor length past the end", 4, 100, DbxFault::kAnchorPastEnd, 0},
    {"zero anchor length", 4, 0, DbxFault::kEmptyAnchor, 0},
    {"zero handle", 11, 0, DbxFault::kBadHandle, 0},
    {"negative handle", 11, -5, DbxFault::kBadHandle, 0},
    {"most negative handle", 11, INT_MIN, DbxFault::kBadHandle, 0},
    {"negative uid length", 15, -1, DbxFault::kNegativeUidLength, 0},
    {"huge uid length", 15, INT_MAX, DbxFault::kUidPastEnd, 0},
    {"most negative uid length", 15, INT_MIN, DbxFault::kNegativeUidLength, 0},
    {"negative data length", 22, -1, DbxFault::kNegativeDataLength, 0},
    {"huge data length", 22, INT_MAX, DbxFault::kDataPastEnd, 0},
    {"data length one past the end", 22, 27, DbxFault::kDataPastEnd, 0},
    {"negative parent length", 28, -1, DbxFault::kNegativeParentLength, 0},
    {"huge parent length", 28, INT_MAX, DbxFault::kParentPastEnd, 0},
    {"second handle zero", 32, 0, DbxFault::kBadHandle, 1},
    {"second uid huge", 36, INT_MAX, DbxFault::kUidPastEnd, 1},
    {"second data huge", 42, 0x7FFFFFF0, DbxFault::kDataPastEnd, 1},
    {"second data negative", 42, -100, DbxFault::kNegativeDataLength, 1},
    {"second parent huge", 46, INT_MAX, DbxFault::kParentPastEnd, 1},
    {"second parent negative", 46, -1, DbxFault::kNegativeParentLength, 1},
    {"second parent one too long", 46, 2, DbxFault::kParentPastEnd, 1},
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const Corruption& c, std::ostream* os) {
    *os << c.name;
}

class DbxCorruption : public testing::TestWithParam<Corruption> {};

TEST_P(DbxCorruption, FailsWithoutAllocatingTheClaimedLength) {
    const Corruption& c = GetParam();
    std::string bytes = kGolden;
    const auto u = static_cast<uint32_t>(c.value);
    // The value goes in low byte first. For example -1 becomes FF FF FF FF and INT_MAX becomes FF
    // FF FF 7F.
    for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<char>(u >> (8 * i) & 0xFF);

    CxString anchor;
    CSyncMLItemList items;
    // The tracker starts just before the parse, so Largest sees only its allocations. Staying
    // under the file size plus 256 shows that a claimed length such as INT_MAX was checked against
    // the remaining bytes before any buffer was asked for.
    test::AllocationTracker tracker;
    const DbxParseResult result = Parse(bytes, anchor, items);
    const std::size_t largest = tracker.Largest();

    EXPECT_EQ(result.fault, c.fault) << DbxFaultName(result.fault);
    EXPECT_EQ(result.records, c.records);
    EXPECT_EQ(items.GetCount(), c.records);
    EXPECT_LT(largest, bytes.size() + 256) << "allocated more than the file holds";
}

INSTANTIATE_TEST_SUITE_P(Table, DbxCorruption, testing::ValuesIn(kCorruptions),
                         [](const testing::TestParamInfo<Corruption>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // gtest test names must be identifiers, so "negative count"
                                 // becomes "negative_count".
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

TEST(DbxFormat, TextsStartingWithAZeroByte) {
    // A non-empty uid whose text starts with a zero byte is damage.
    std::string uid = kGolden;
    uid[19] = '\0';
    CxString anchor;
    CSyncMLItemList items;
    EXPECT_EQ(Parse(uid, anchor, items).fault, DbxFault::kEmptyUid);

    // So is an anchor whose text is empty.
    std::string anchorBytes = kGolden;
    anchorBytes[8] = '\0';
    CxString emptied = "old";
    CSyncMLItemList none;
    // The anchor is set to "" even though the parse fails, unlike a truncated anchor, which leaves
    // the earlier value.
    EXPECT_EQ(Parse(anchorBytes, emptied, none).fault, DbxFault::kEmptyAnchor);
    EXPECT_EQ(emptied, "");

    // A parent whose text starts with a zero byte is just an empty parent.
    std::string parent = kGolden;
    parent[50] = '\0';
    CSyncMLItemList withParent;
    ASSERT_TRUE(Parse(parent, anchor, withParent).ok());
    // The parse succeeds, and the second record's parent loads as "".
    EXPECT_EQ(withParent.GetAt(1)->parentUid, "");
}

}  // namespace
}  // namespace syncml::store
