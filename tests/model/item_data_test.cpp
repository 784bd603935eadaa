// Tests of an item's data format: where the Format comes from and the b64 decoding.
#include <gtest/gtest.h>

#include <string>

#include "model/item_data.h"
#include "syncml/emt_meta.h"

namespace {

using syncml::ErrorCode;
using syncml::model::DataFormat;
using syncml::model::DecodeData;

// The item's own Format wins. If the item's Meta has no Format, or there is no item Meta, the
// command's Format is used. With neither, the result is empty.
TEST(ItemData, TheItemsFormatBeforeItsCommands) {
    CSyncMLEmtMeta command, item, other;
    command.AddMetInf("Format", "b64");
    item.AddMetInf("Format", "chr");
    other.AddMetInf("Type", "text/plain");
    EXPECT_EQ(DataFormat(&command, &item), "chr");
    EXPECT_EQ(DataFormat(&command, &other), "b64");
    EXPECT_EQ(DataFormat(&command, nullptr), "b64");
    EXPECT_EQ(DataFormat(nullptr, &other), "");
    EXPECT_EQ(DataFormat(nullptr, nullptr), "");
}

// The format name is matched regardless of case, trailing CRLF after b64 text is accepted, and
// other formats are copied unchanged. The "stale" start checks that out is always overwritten.
TEST(ItemData, DecodesB64AndPassesOtherFormats) {
    const struct {
        const char* format;
        std::string data;
        std::string out;
    } cases[] = {
        {"b64", "QkVHSU46VkNBUkQNCk46PGI+Jl1dPg0KRU5EOlZDQVJEDQo=", "BEGIN:VCARD\r\nN:<b>&]]>\r\nEND:VCARD\r\n"},
        {"B64", "w6k=\r\n", "\xC3\xA9"},
        {"b64", "", ""},
        {"bin", "QUJD", "QUJD"},
        {"chr", "<x>", "<x>"},
        {"", "QUJD", "QUJD"},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_TRUE(DecodeData(c.format, c.data, out).ok()) << c.format << " " << c.data;
        EXPECT_EQ(out, c.out) << c.format << " " << c.data;
    }
}

// The offset counts the newline. 'Q','U','J','D' take positions 0–3, the newline 4, 'Q','U' 5–6,
// so '<' is at 7. The output is cleared on error.
TEST(ItemData, UndecodableB64IsAnErrorWithItsOffset) {
    std::string out = "stale";
    const syncml::Error error = DecodeData("b64", "QUJD\nQU<>", out);
    EXPECT_EQ(error.code, ErrorCode::kMalformed);
    EXPECT_EQ(error.offset, 7u);
    EXPECT_EQ(out, "");
    // Five characters end one character into a second group of four, so the error is at offset 5,
    // the end.
    EXPECT_EQ(DecodeData("b64", "QUJDQ", out).offset, 5u);  // ends inside a group
}

}  // namespace
