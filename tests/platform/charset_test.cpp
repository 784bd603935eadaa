/*
 * Conversion between UTF-8 and little-endian UTF-16 is tested in both directions; each function
 * takes a pointer and a byte count and returns the converted bytes in a std::string. Bad input
 * never fails the call: it becomes U+FFFD, written FD FF in UTF-16LE and EF BF BD in UTF-8. Zero
 * bytes are carried through as ordinary characters, and valid text survives a round trip
 * unchanged.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

namespace syncml::platform {
namespace {

// Each int is narrowed to char, so bytes above 0x7F and zeros can be listed as plain numbers.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST(Charset, Utf8ToUtf16le) {
    struct Case { std::string utf8; std::string utf16; };
    // For U+1F600, subtracting 0x10000 leaves 0xF600, which splits into the high surrogate
    // 0xD800+0x3D=0xD83D and the low surrogate 0xDC00+0x200=0xDE00, each written low byte first.
    // Bad sequences give one replacement per byte: two for the overlong zero and three for the
    // encoded surrogate.
    const Case cases[] = {
        {"", ""},
        {"Ab", Bytes({'A', 0, 'b', 0})},
        {std::string("a\0b", 3), Bytes({'a', 0, 0, 0, 'b', 0})},
        {"\xC3\xA9", Bytes({0xE9, 0x00})},                          // é
        {"\xE2\x82\xAC", Bytes({0xAC, 0x20})},                      // €
        {"\xF0\x9F\x98\x80", Bytes({0x3D, 0xD8, 0x00, 0xDE})},      // U+1F600, a surrogate pair
        {"\xC3", Bytes({0xFD, 0xFF})},                              // truncated sequence
        {"\xFF" "a", Bytes({0xFD, 0xFF, 'a', 0})},                  // invalid lead byte
        {"\xC0\x80", Bytes({0xFD, 0xFF, 0xFD, 0xFF})},              // overlong zero
        {"\xED\xA0\x80", Bytes({0xFD, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF})},  // encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16le(c.utf8.data(), c.utf8.size()), c.utf16) << c.utf8;
    }
}

TEST(Charset, Utf16leToUtf8) {
    struct Case { std::string utf16; std::string utf8; };
    // A trailing odd byte is dropped, and a surrogate without its partner becomes EF BF BD,
    // followed by whatever came after it.
    const Case cases[] = {
        {"", ""},
        {Bytes({'A', 0, 'b', 0}), "Ab"},
        {Bytes({'A', 0, 'b'}), "A"},                                  // odd trailing byte dropped
        {Bytes({0xE9, 0x00, 0xAC, 0x20}), "\xC3\xA9\xE2\x82\xAC"},
        {Bytes({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {Bytes({0x3D, 0xD8, 'a', 0}), "\xEF\xBF\xBD" "a"},            // unpaired high surrogate
        {Bytes({0x00, 0xDE}), "\xEF\xBF\xBD"},                        // lone low surrogate
        {Bytes({0, 0, 'x', 0}), std::string("\0x", 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16leToUtf8(c.utf16.data(), c.utf16.size()), c.utf8);
    }
}

TEST(Charset, RoundTripOfValidText) {
    // The text holds two-byte umlauts and a four-byte emoji, so the round trip runs through both
    // plain units and a surrogate pair.
    const std::string text = "BEGIN:VCARD\r\nN:M\xC3\xBCller;J\xC3\xBCrgen\r\nNOTE:\xF0\x9F\x98\x80\r\nEND:VCARD\r\n";
    const std::string wide = Utf8ToUtf16le(text.data(), text.size());
    EXPECT_EQ(Utf16leToUtf8(wide.data(), wide.size()), text);
}

}  // namespace
}  // namespace syncml::platform
