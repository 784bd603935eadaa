// The shared line reader and writer: unfolding, soft breaks, parameters,
// escaping, BOM, several objects, faults with their offsets, folding.
#include <gtest/gtest.h>

#include "content/line_reader.h"
#include "content/line_writer.h"
#include "content/text_codec.h"

namespace syncml::content {
namespace {

// When the property is missing, a static empty Property is returned, so the caller's comparison
// fails instead of dereferencing null.
const Property& Only(const ReadResult& r, const char* name) {
    EXPECT_TRUE(r.error.ok()) << r.error.Text();
    EXPECT_EQ(r.objects.size(), 1u);
    const Property* p = r.objects.empty() ? nullptr : r.objects[0].Find(name);
    static const Property kNone;
    EXPECT_NE(p, nullptr) << name;
    return p ? *p : kNone;
}

TEST(LineReader, JoinsFoldedLinesAndSoftBreaks) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;
    } cases[] = {
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:one\r\n  two\r\n\tthree\r\nEND:VCARD\r\n", "NOTE", "one twothree"},
        {"BEGIN:VCARD\nVERSION:3.0\nNOTE:unix\n  line ends\nEND:VCARD\n", "NOTE", "unix line ends"},
        {"BEGIN:VCARD\rVERSION:3.0\rNOTE:old mac\rEND:VCARD\r", "NOTE", "old mac"},
        {"BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:J=C3=\r\n=A4rvi=\r\nnen\r\nEND:VCARD\r\n",
         "NOTE", "J\xC3\xA4rvinen"},
        {"BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;QUOTED-PRINTABLE:a=0D=0Ab\r\nEND:VCARD\r\n", "NOTE", "a\nb"},
        {"\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:bom\r\nEND:VCARD\r\n", "FN", "bom"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:a\\, b\\; c\\\\ d\\ne\\Nf\r\nEND:VCARD\r\n", "NOTE", "a, b; c\\ d\ne\nf"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nURL:http://x/a\\,b\r\nEND:VCARD\r\n", "URL", "http://x/a\\,b"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jos\xE9\r\nEND:VCARD\r\n", "FN", "Jos\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Only(ReadObjects(c.text), c.name).Joined(), c.value) << c.text;
}

TEST(LineReader, ReadsParametersOfEveryShape) {
    // Bare 2.1 parameters such as HOME and voice are gathered under TYPE and upper-cased, as are
    // the values of repeated TYPE parameters. A quoted value keeps its ';' and ':'.
    const ReadResult r = ReadObjects(
        "BEGIN:VCARD\r\nVERSION:2.1\r\nitem1.TEL;HOME;voice;TYPE=pref:1\r\n"
        "X-A;X-P=\"q;r:s\";TYPE=a,b;type=c:v\r\nEND:VCARD\r\n");
    ASSERT_TRUE(r.error.ok());
    const Property& tel = r.objects[0].props[1];
    EXPECT_EQ(tel.group, "item1");
    EXPECT_EQ(tel.name, "TEL");
    ASSERT_NE(tel.FindParam("TYPE"), nullptr);
    EXPECT_EQ(tel.FindParam("TYPE")->values, (std::vector<std::string>{"HOME", "VOICE", "PREF"}));
    const Property& x = r.objects[0].props[2];
    EXPECT_EQ(x.FindParam("X-P")->values, std::vector<std::string>{"q;r:s"});
    EXPECT_EQ(x.FindParam("TYPE")->values, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(x.Value(), "v");
}

TEST(LineReader, SplitsStructuredAndListValuesByVersion) {
    // In 3.0, N splits on unescaped ';' and CATEGORIES on unescaped ','. In the 1.0 calendar,
    // CATEGORIES splits on ';' and keeps the comma.
    const ReadResult v30 = ReadObjects("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John\\;Jr;;;\r\nCATEGORIES:a,b\\,c\r\nEND:VCARD\r\n");
    EXPECT_EQ(v30.objects[0].Find("N")->values, (std::vector<std::string>{"Doe", "John;Jr", "", "", ""}));
    EXPECT_EQ(v30.objects[0].Find("CATEGORIES")->values, (std::vector<std::string>{"a", "b,c"}));
    const ReadResult v10 = ReadObjects("BEGIN:VCALENDAR\r\nVERSION:1.0\r\nCATEGORIES:A;B,C\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(v10.objects[0].Find("CATEGORIES")->values, (std::vector<std::string>{"A", "B,C"}));
}

TEST(LineReader, KeepsSeveralObjectsAndNesting) {
    // Blank and stray lines between objects are passed over. Nested BEGIN/END blocks become
    // children: the VALARM is a child of the VEVENT.
    const ReadResult r = ReadObjects(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:a\r\nEND:VCARD\r\n\r\njunk between\r\n"
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nEND:VALARM\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(r.error.ok());
    ASSERT_EQ(r.objects.size(), 2u);
    ASSERT_EQ(r.objects[1].children.size(), 1u);
    EXPECT_EQ(r.objects[1].children[0].children[0].Get("ACTION"), "DISPLAY");
}

TEST(LineReader, ReportsFaultsWithTheirOffset) {
    std::string deep;
    // Each "BEGIN:X\r\n" is 9 bytes, and the refused BEGIN is the one past kMaxDepth, at 9 ×
    // kMaxDepth.
    for (int i = 0; i <= kMaxDepth; ++i) deep += "BEGIN:X\r\n";
    struct Case {
        std::string text;
        ErrorCode code;
        std::size_t offset;
        std::size_t objects;
    } cases[] = {
        {"", ErrorCode::kMalformed, 0, 0},
        {"FN:no object\r\n", ErrorCode::kMalformed, 0, 0},
        {"BEGIN:VCARD\r\nFN:a\r\n", ErrorCode::kTruncated, 13, 0},
        {"BEGIN:VCARD\r\nEND:VCALENDAR\r\n", ErrorCode::kMalformed, 13, 0},
        {"BEGIN:VCARD\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:b\r\n", ErrorCode::kTruncated, 37, 1},
        {deep, ErrorCode::kTooDeep, 9u * kMaxDepth, 0},
    };
    for (const Case& c : cases) {
        const ReadResult r = ReadObjects(c.text);
        EXPECT_EQ(r.error.code, c.code) << c.text;
        EXPECT_EQ(r.error.offset, c.offset) << c.text;
        EXPECT_EQ(r.objects.size(), c.objects) << c.text;
    }
}

TEST(LineReader, CountsLinesThatAreNoProperty) {
    // A line without a colon and one with an empty name are skipped and counted, and the lines
    // after them are still read.
    const ReadResult r = ReadObjects("BEGIN:VCARD\r\nVERSION:3.0\r\nno colon here\r\n:no name\r\nFN:a\r\nEND:VCARD\r\n");
    ASSERT_TRUE(r.error.ok());
    EXPECT_EQ(r.skippedLines, 2u);
    EXPECT_EQ(r.objects[0].Get("FN"), "a");
}

TEST(LineWriter, FoldsAt75OctetsWithoutSplittingCharacters) {
    // Sixty euro signs make 180 octets, so folding is certain. Every physical line, counted
    // without its CRLF, must stay within 75 octets and be valid UTF-8 by itself, so no fold splits
    // a three-octet sequence.
    Component c{"VCARD", {{{}, "NOTE", {}, {}}}, {}};
    std::string note;
    for (int i = 0; i < 60; ++i) note += "\xE2\x82\xAC";  // three octets each
    c.props[0].values = {note};
    const std::string out = WriteObject(c, WriteOptions{});
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(start, end - start);
        EXPECT_LE(line.size(), 75u);
        EXPECT_TRUE(IsValidUtf8(line)) << line;
        start = end + 2;
    }
    EXPECT_EQ(ReadObjects(out).objects[0].Get("NOTE"), note);
}

TEST(LineWriter, WritesEachDialect) {
    Component c{"VCARD",
                {{{}, "VERSION", {}, {"2.1"}},
                 {"item1", "ADR", {{"TYPE", {"HOME", "PREF"}}}, {"", "", "K\xC3\xB6nigstr. 1", "Ulm", "", "", ""}},
                 {{}, "NOTE", {}, {"a;b,c\nd"}},
                 {{}, "X-P", {{"X-Q", {"a:b"}}}, {"v"}}},
                {}};
    // In the 2.1 dialect, non-ASCII or multi-line values go out quoted-printable, with a soft
    // break inside the long ADR line. TYPE values are written bare. ';' is escaped but ',' is not.
    // A parameter value holding ':' is quoted in both dialects.
    WriteOptions v21{Dialect::k21, true, false};
    const std::string out21 = WriteObject(c, v21);
    EXPECT_NE(out21.find("item1.ADR;HOME;PREF;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;K=C3=B6nigstr=\r\n. 1;Ulm;;;"),
              std::string::npos)
        << out21;
    EXPECT_NE(out21.find("NOTE;ENCODING=QUOTED-PRINTABLE:a\\;b,c=0D=0Ad"), std::string::npos) << out21;
    EXPECT_NE(out21.find("X-P;X-Q=\"a:b\":v"), std::string::npos) << out21;
    // With the default options and VERSION set to 3.0, ';', ',' and the newline are
    // backslash-escaped, and UTF-8 is written as it is.
    c.props[0].values = {"3.0"};
    const std::string out30 = WriteObject(c, WriteOptions{});
    EXPECT_NE(out30.find("NOTE:a\\;b\\,c\\nd"), std::string::npos) << out30;
    EXPECT_NE(out30.find("X-P;X-Q=\"a:b\":v"), std::string::npos) << out30;
    EXPECT_NE(out30.find("item1.ADR;TYPE=HOME,PREF:;;K\xC3\xB6nigstr. 1;Ulm;;;"), std::string::npos) << out30;
    // Both outputs must read back to the original NOTE and the seven ADR components.
    for (const std::string& text : {out21, out30}) {
        const ReadResult back = ReadObjects(text);
        ASSERT_TRUE(back.error.ok());
        EXPECT_EQ(back.objects[0].Get("NOTE"), "a;b,c\nd");
        EXPECT_EQ(back.objects[0].Find("ADR")->values, c.props[1].values);
    }
}

}  // namespace
}  // namespace syncml::content
