// Quoted-printable, character sets and UTF-8 checks of the content formats.
#include "content/text_codec.h"

#include <gtest/gtest.h>

namespace syncml::content {
namespace {

// Each =XX pair of hex digits, in upper or lower case, becomes one byte. An = that ends a line,
// before CRLF or a bare LF, is a soft break and vanishes. An = not followed by two hex digits
// stays as literal text.
TEST(QuotedPrintable, Decodes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"K=C3=B6nig", "K\xC3\xB6nig"},
        {"a=0D=0Ab", "a\r\nb"},
        {"J=C3=\r\n=A4rvinen", "J\xC3\xA4rvinen"},  // a character split across a soft break
        {"soft=\nbreak", "softbreak"},
        {"50% =3D half", "50% = half"},
        {"bad =ZZ end", "bad =ZZ end"},  // kept as it came
        {"ends in =", "ends in ="},
        {"=4", "=4"},
        {"lower =c3=a4", "lower \xC3\xA4"},
    };
    for (const Case& c : cases) EXPECT_EQ(QuotedPrintableDecode(c.in), c.out) << c.in;
}

TEST(QuotedPrintable, EncodesWithinLineLengthAndDecodesBack) {
    std::string text;
    // Forty lines mixing multibyte UTF-8, a literal "=", a ";" and hard line breaks, then a
    // trailing space, so the encoder has escaping and line breaking to do throughout.
    for (int i = 0; i < 40; ++i) text += "Gr\xC3\xBC\xC3\x9F" "e =;\r\n";
    text += "trailing ";
    // The 30 is room already taken on the first line. The loop below adds it to the first line's
    // length only, and every line must stay within 76 octets.
    const std::string encoded = QuotedPrintableEncode(text, 30);
    std::size_t start = 0, first = 30;
    while (start < encoded.size()) {
        std::size_t end = encoded.find("\r\n", start);
        if (end == std::string::npos) end = encoded.size();
        EXPECT_LE(end - start + first, 76u);
        first = 0;
        // Skips the CRLF; after the last line this passes the end and stops the loop.
        start = end + 2;
    }
    EXPECT_EQ(QuotedPrintableDecode(encoded), text);
    EXPECT_EQ(encoded.substr(encoded.size() - 3), "=20");  // a trailing space is encoded
}

TEST(Charset, ToUtf8) {
    struct Case {
        const char* bytes;
        const char* charset;
        const char* utf8;
    } cases[] = {
        {"Jos\xE9", "ISO-8859-1", "Jos\xC3\xA9"},
        {"Jos\xE9", "", "Jos\xC3\xA9"},                      // not UTF-8: read as Latin-1
        {"\x80 \x93x\x94", "WINDOWS-1252", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"\x80", "", "\xE2\x82\xAC"},                        // undeclared: Windows-1252
        {"\xA4", "ISO-8859-15", "\xE2\x82\xAC"},
        {"\xC3\xA4", "UTF-8", "\xC3\xA4"},
        {"\xC3\xA4", "", "\xC3\xA4"},
        {"\xC3", "UTF-8", "\xC3\x83"},                       // broken UTF-8 never passed on
        {"\x81", "", "\xC2\x81"},
    };
    // Every output must also be valid UTF-8, including for input declared UTF-8 that is not.
    for (const Case& c : cases) {
        const std::string out = ToUtf8(c.bytes, c.charset);
        EXPECT_EQ(out, c.utf8) << c.bytes << " " << c.charset;
        EXPECT_TRUE(IsValidUtf8(out));
    }
}

// Valid one- to four-byte sequences, set against cut-off sequences, a stray continuation byte, and
// sequences or bytes that UTF-8 forbids.
TEST(Charset, Utf8Validity) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain", true},         {"\xC3\xA4", true},        {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},         {"\xE2\x82", false},       {"\xC0\xAF", false},    {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\x80", false},       {"\xFF", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// Conversion reports false when any character lies beyond Latin-1.
TEST(Charset, Utf8ToLatin1OnlyWhenEverythingFits) {
    std::string out;
    EXPECT_TRUE(Utf8ToLatin1("Jos\xC3\xA9", out));
    EXPECT_EQ(out, "Jos\xE9");
    EXPECT_FALSE(Utf8ToLatin1("\xE2\x82\xAC", out));
}

}  // namespace
}  // namespace syncml::content
