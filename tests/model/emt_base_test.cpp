// Tests of the element base: values and their lengths, generation, ParseEmt and ParseCData.
#include <gtest/gtest.h>

#include <string>

#include "syncml/elements.h"

namespace {

using namespace std::string_literals;

// Returns the generated XML without its last counted byte. It checks that MakeXML counts a
// terminating NUL in the length, so the resulting string's size is the length minus one.
std::string Xml(CSyncMLEmt& e) {
    int n = -1;
    const char* xml = e.MakeXML(n);
    if (!xml) return "(null)";
    EXPECT_EQ(xml[n - 1], '\0');
    return std::string(xml, n - 1);
}

// Returns every byte that GetValue counts, stores the length through len when asked, and requires
// a NUL just past the counted bytes. A parsed value that counts its own NUL is therefore followed
// by a second one. The -7 start lets a caller see whether GetValue wrote the length at all.
std::string Value(CSyncMLEmt& e, int* len = nullptr) {
    int n = -7;
    const char* v = e.GetValue(n);
    if (len) *len = n;
    if (!v) return "(null)";
    EXPECT_EQ(v[n], '\0');
    return std::string(v, n);
}

// A leaf with no value still writes both tags. The length is the 13 visible characters plus the
// counted NUL, giving 14. GetValue returns null and leaves the length as it was.
TEST(Element, EmptyLeafGeneratesStartAndEndTag) {
    CSyncMLEmtData data;
    int n = 0;
    const char* xml = data.MakeXML(n);
    ASSERT_NE(xml, nullptr);
    EXPECT_STREQ(xml, "<Data></Data>");
    EXPECT_EQ(n, 14);
    int len = -7;
    EXPECT_EQ(data.GetValue(len), nullptr);
    EXPECT_EQ(len, -7);  // untouched
}

// An element built without a tag name generates nothing and leaves the length untouched.
TEST(Element, NullTagGeneratesNothing) {
    CSyncMLEmt e;
    int n = 5;
    EXPECT_EQ(e.MakeXML(n), nullptr);
    EXPECT_EQ(n, 5);
}

// A null pointer, a zero length or a negative length is refused and leaves the value null.
TEST(Element, AppendValue) {
    CSyncMLEmtLocURI uri;
    EXPECT_FALSE(uri.AppendValue(nullptr, 5));
    EXPECT_FALSE(uri.AppendValue("abc", 0));
    EXPECT_FALSE(uri.AppendValue("abc", -1));
    EXPECT_EQ(Value(uri), "(null)");

    // Appends add raw bytes and do not stop at an embedded zero. The length counts only the
    // appended bytes: 3 + 3 = 6, with no NUL counted.
    EXPECT_TRUE(uri.AppendValue("abc", 3));
    int len = 0;
    EXPECT_EQ(Value(uri, &len), "abc");
    EXPECT_EQ(len, 3);
    EXPECT_TRUE(uri.AppendValue("d\0e", 3));
    EXPECT_EQ(Value(uri, &len), "abcd\0e"s);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(Xml(uri), "<LocURI>abcd\0e</LocURI>"s);
    // 24 = the tag name twice (12) + the 6 value bytes + "<>" and "</>" (5) + the counted NUL (1).
    int n = 0;
    uri.MakeXML(n);
    EXPECT_EQ(n, 2 * 6 + 6 + 6);
}

// The value is the content between the first exact "<SyncML>" and the "</SyncML>" after it, with a
// NUL counted. When no such pair exists, the whole text is kept. This covers a start tag with
// attributes, a missing end tag, or the end tag coming first.
TEST(Element, ParseEmt) {
    struct Case {
        std::string text;
        std::string value;  // including the counted NUL
    };
    const Case cases[] = {
        {"<?xml?><SyncML>abc</SyncML>tail", "abc\0"s},
        {"<SyncML></SyncML>", "\0"s},
        {"no root here", "no root here\0"s},
        {"<SyncML>abc", "<SyncML>abc\0"s},
        {"abc</SyncML><SyncML>", "abc</SyncML><SyncML>\0"s},
        {"<SyncML xmlns=\"x\">a</SyncML>", "<SyncML xmlns=\"x\">a</SyncML>\0"s},
        {"<SyncML>a\0b</SyncML>"s, "a\0b\0"s},
    };
    for (const auto& c : cases) {
        CSyncMLEmt root("SyncML");
        EXPECT_TRUE(root.ParseEmt(c.text.data(), static_cast<int>(c.text.size())));
        int len = 0;
        EXPECT_EQ(Value(root, &len), c.value) << c.text;
        EXPECT_EQ(len, static_cast<int>(c.value.size()));
    }
    CSyncMLEmt root("SyncML");
    EXPECT_FALSE(root.ParseEmt(nullptr, 4));
    EXPECT_FALSE(root.ParseEmt("abc", 0));
}

// The length passed includes a final NUL. That NUL must come right after the last "]]>", so
// trailing CRLF or a missing NUL fails. Split sections are joined into one value.
TEST(CData, ParseCData) {
    struct Case {
        std::string text;  // passed with its length as given
        bool ok;
        std::string value;  // including the counted NUL
    };
    const Case cases[] = {
        {"<![CDATA[abc]]>\0"s, true, "abc\0"s},
        {"<![CDATA[abc]]>\r\n\0"s, false, ""},
        {"<![CDATA[abc]]>"s, false, ""},  // the terminating NUL is not part of the length
        {"x<![CDATA[a]]>b]]>\0"s, true, "a]]>b\0"s},
        {"<![CDATA[a]]]]><![CDATA[>b]]>\0"s, true, "a]]>b\0"s},  // a split section is joined
        {"<![CDATA[a]]>]<![CDATA[]>b]]>\0"s, true, "a]]>b\0"s},
        {"<![CDATA[]]>\0"s, true, "\0"s},
        {"<![CDATA[a\0b]]>\0"s, true, "a\0b\0"s},
        {"<![C]]>\0"s, false, ""},  // closes inside the opening: not a section
        {"]]>\0<![CDATA[x"s, false, ""},
        {"plain text\0"s, false, ""},
    };
    for (const auto& c : cases) {
        CSyncMLEmtCData cdata;
        EXPECT_EQ(cdata.ParseCData(c.text.data(), static_cast<int>(c.text.size())), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(Value(cdata), "(null)");
            continue;
        }
        int len = 0;
        EXPECT_EQ(Value(cdata, &len), c.value);
        EXPECT_EQ(len, static_cast<int>(c.value.size()));
        int n = 0;
        // A CDATA element generates its bare value: MakeXML returns the same pointer as GetValue.
        EXPECT_EQ(cdata.MakeXML(n), cdata.GetValue(len));  // bare value, no tags
    }
    CSyncMLEmtCData cdata;
    EXPECT_FALSE(cdata.ParseCData(nullptr, 3));
    EXPECT_FALSE(cdata.ParseCData("x", 0));
}

// A failed parse leaves the previous value in place. Here the failure is one space between the
// section and the NUL.
TEST(CData, FailureKeepsTheOldValue) {
    CSyncMLEmtCData cdata;
    const std::string good = "<![CDATA[keep]]>\0"s;
    ASSERT_TRUE(cdata.ParseCData(good.data(), static_cast<int>(good.size())));
    const std::string bad = "<![CDATA[x]]> \0"s;
    EXPECT_FALSE(cdata.ParseCData(bad.data(), static_cast<int>(bad.size())));
    EXPECT_EQ(Value(cdata), "keep\0"s);
}

}  // namespace
