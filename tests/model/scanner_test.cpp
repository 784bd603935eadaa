// Tests of the direct-child scanner GetChildEmt and the byte helpers FindBytes and ReplaceAll.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "model/scanner.h"
#include "syncml/emt_base.h"

namespace {

using namespace std::string_literals;

// Result of one GetChildEmt call, copied out so that the buffers can be freed at once.
struct Child {
    bool found = false;
    std::string tag;
    int tagLen = -1;
    bool hasContent = false;
    std::string content;  // without the appended NUL
    int contentLen = -1;
};

Child Scan(const std::string& text, int index) {
    char* tag = reinterpret_cast<char*>(1);  // must be overwritten
    char* content = reinterpret_cast<char*>(1);
    Child c;
    c.found = GetChildEmt(index, text.data(), static_cast<int>(text.size()), tag, c.tagLen, content,
                          c.contentLen);
    EXPECT_NE(tag, reinterpret_cast<char*>(1));
    EXPECT_NE(content, reinterpret_cast<char*>(1));
    if (tag) {
        EXPECT_EQ(tag[c.tagLen - 1], '\0');
        c.tag.assign(tag, c.tagLen - 1);
    }
    if (content) {
        EXPECT_EQ(content[c.contentLen - 1], '\0');
        c.hasContent = true;
        c.content.assign(content, c.contentLen - 1);
    }
    if (!c.found) {
        EXPECT_EQ(tag, nullptr);
        EXPECT_EQ(content, nullptr);
    }
    delete[] tag;
    delete[] content;
    return c;
}

TEST(GetChildEmt, FindsTheIndexedChild) {
    struct Case {
        std::string text;
        int index;
        bool found;
        std::string tag;
        bool hasContent;
        std::string content;
    };
    const Case cases[] = {
        {"<A>1</A><B>2</B>", 0, true, "A", true, "1"},
        {"<A>1</A><B>2</B>", 1, true, "B", true, "2"},
        {"<A>1</A><B>2</B>", 2, false, "", false, ""},
        {"<A>1</A>\r\n<B>2</B>", 1, true, "B", true, "2"},
        {"\r\n  \t<A>1</A> text \r\n\r\n   <B>2</B>  ", 1, true, "B", true, "2"},
        {"<A> 1 \r\n</A>", 0, true, "A", true, " 1 \r\n"},
        {"<A></A>", 0, true, "A", true, ""},
        {"<Final/><A>x</A>", 0, true, "Final", false, ""},
        {"<Final/><A>x</A>", 1, false, "", false, ""},
        {"<A>x</A><MoreData/>", 1, true, "MoreData", false, ""},
        {"<A>x</A><MoreData/><B>y</B>", 2, false, "", false, ""},
        {"<Type xmlns=\"syncml:metinf\">x</Type>", 0, true, "Type xmlns=\"syncml:metinf\"", true, "x"},
        {"<Type\txmlns=\"m\">x</Type>", 0, false, "", false, ""},  // only a blank ends the name
        {"<NoResp/>", 0, false, "", false, ""},
        {"<A>1</A><NoResp/><B>2</B>", 0, true, "A", true, "1"},
        {"<A>1</A><NoResp/><B>2</B>", 1, false, "", false, ""},
        {"<A>1</", 0, false, "", false, ""},
        {"<A>1</A", 0, false, "", false, ""},
        {"<A", 0, false, "", false, ""},
        {"no tags at all", 0, false, "", false, ""},
        {"<?xml version=\"1.0\"?><A>1</A>", 0, false, "", false, ""},
        {"<!-- c --><A>1</A>", 0, false, "", false, ""},
        // No nesting count: the first inner end tag closes the outer element.
        {"<A><A>x</A>y</A><B>z</B>", 0, true, "A", true, "<A>x"},
        {"<A><A>x</A>y</A><B>z</B>", 1, false, "", false, ""},
        {"<A>a\0b</A><B>\0</B>"s, 1, true, "B", true, "\0"s},
        {"<A>a\0b</A>"s, 0, true, "A", true, "a\0b"s},
        {"<>x</>", 0, true, "", true, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << c.text << " index " << c.index);
        const Child got = Scan(c.text, c.index);
        EXPECT_EQ(got.found, c.found);
        if (!c.found) continue;
        EXPECT_EQ(got.tag, c.tag);
        EXPECT_EQ(got.tagLen, static_cast<int>(c.tag.size()) + 1);
        EXPECT_EQ(got.hasContent, c.hasContent);
        EXPECT_EQ(got.content, c.content);
        EXPECT_EQ(got.contentLen, c.hasContent ? static_cast<int>(c.content.size()) + 1 : 0);
    }
}

TEST(GetChildEmt, ContentLengthCountsTheNul) {
    const Child c = Scan("<A>1</A><B>2</B>", 1);
    EXPECT_EQ(c.contentLen, 2);
    EXPECT_EQ(c.tagLen, 2);
}

TEST(GetChildEmt, BadArguments) {
    char* tag = nullptr;
    char* content = nullptr;
    int tagLen = 7, contentLen = 7;
    EXPECT_FALSE(GetChildEmt(-1, "<A>1</A>", 8, tag, tagLen, content, contentLen));
    EXPECT_EQ(tagLen, 0);
    EXPECT_EQ(tag, nullptr);
    // NULL text or an empty length leave the outputs as they were.
    tagLen = 7;
    EXPECT_FALSE(GetChildEmt(0, nullptr, 8, tag, tagLen, content, contentLen));
    EXPECT_FALSE(GetChildEmt(0, "<A>1</A>", 0, tag, tagLen, content, contentLen));
    EXPECT_EQ(tagLen, 7);
}

TEST(GetChildEmt, NeverReadsPastTheLength) {
    // The buffer holds a complete element but the length stops inside its end tag.
    const std::string text = "<A>1</A>";
    for (int len = 1; len < static_cast<int>(text.size()); ++len) {
        std::string cut = text.substr(0, len);  // exact-size copy so ASan sees overreads
        char* tag = nullptr;
        char* content = nullptr;
        int tagLen = 0, contentLen = 0;
        EXPECT_FALSE(GetChildEmt(0, cut.data(), len, tag, tagLen, content, contentLen)) << len;
    }
}

TEST(ChildScanner, YieldsWhatIndexedCallsYield) {
    const std::string texts[] = {
        "<A>1</A> <B>2</B>\r\n<C x=\"1\">3</C><Final/><D>4</D>",
        "<Item><Data>x</Data><MoreData/></Item><Item></Item>",
        "<A><A>x</A>y</A><B>z</B>",
        "<A>1</A><NoResp/><B>2</B>",
    };
    for (const auto& text : texts) {
        syncml::model::ChildScanner scanner(text);
        syncml::model::ChildElement child;
        int index = 0;
        for (; scanner.Next(child); ++index) {
            const Child indexed = Scan(text, index);
            ASSERT_TRUE(indexed.found) << text << " " << index;
            EXPECT_EQ(std::string(child.tag), indexed.tag);
            EXPECT_EQ(std::string(child.content), indexed.content);
            EXPECT_EQ(!child.selfClosing, indexed.hasContent);
        }
        EXPECT_FALSE(Scan(text, index).found) << text;
        EXPECT_FALSE(scanner.Next(child));
    }
}

// The reader's scan: a child ends at its matching end tag; end tags inside sections, comments,
// processing instructions, declarations and quoted attribute values are text of the child.
TEST(ChildScanner, TolerantChildEndsAtItsMatchingEndTag) {
    struct Case {
        std::string text;
        std::string children;  // "tag=content|" for each child
    } cases[] = {
        {"<A>1</A><B>2</B>", "A=1|B=2|"},
        {"<A><A>x</A>y</A><B>z</B>", "A=<A>x</A>y|B=z|"},  // nested element of the same name
        {"<Data><![CDATA[x</Data></Item>]]></Data><B/>", "Data=<![CDATA[x</Data></Item>]]>|B=|"},
        {"<Data><!-- </Data> --></Data>", "Data=<!-- </Data> -->|"},
        {"<Data><?pi </Data>?></Data>", "Data=<?pi </Data>?>|"},
        {"<Data><!DOCTYPE x [<!ENTITY a '</Data>'>]></Data>", "Data=<!DOCTYPE x [<!ENTITY a '</Data>'>]>|"},
        {"<Data><a b=\"</Data>\" c='>'>t</a></Data>", "Data=<a b=\"</Data>\" c='>'>t</a>|"},
        {"<Data>a < b</Data >", "Data=a < b|"},                  // a '<' that starts no tag is text
        {"<Data><b>x</Data><C>y</C>", "Data=<b>x|C=y|"},        // the own end tag closes what is left open
        {"<Data>x</b></Data>", "Data=x</b>|"},                  // an end tag that closes nothing is passed
        {"<!-- <A>1</A> --><B>2</B>", "B=2|"},
        {"<A><![CDATA[x]]]]><![CDATA[>]]></A>", "A=<![CDATA[x]]]]><![CDATA[>]]>|"},
        {"<A>x</A", ""},                                         // not closed: no child
    };
    for (const Case& c : cases) {
        syncml::model::ChildScanner scanner(c.text, syncml::model::ScanMode::kTolerant);
        std::string children;
        for (syncml::model::ChildElement child; scanner.Next(child);) {
            children.append(child.tag).append("=").append(child.content).append("|");
        }
        EXPECT_EQ(children, c.children) << c.text;
        EXPECT_TRUE(scanner.Fault().ok()) << c.text;
    }
}

// Markup that does not end ends the scan with the fault and where it starts.
TEST(ChildScanner, TolerantFaults) {
    struct Case {
        std::string text;
        syncml::ErrorCode code;
        std::size_t at;
    } cases[] = {
        {"<A>1</A><B><![CDATA[x</B>", syncml::ErrorCode::kMalformed, 11},
        {"<A>1</A><B><!-- x</B>", syncml::ErrorCode::kMalformed, 11},
        {"<A>1</A><B><?x </B>", syncml::ErrorCode::kMalformed, 11},
        {"<A>1</A><B><c d='</B>", syncml::ErrorCode::kMalformed, 11},
        {"<A>1</A><!-- x", syncml::ErrorCode::kMalformed, 8},
    };
    for (const Case& c : cases) {
        syncml::model::ChildScanner scanner(c.text, syncml::model::ScanMode::kTolerant);
        syncml::model::ChildElement child;
        ASSERT_TRUE(scanner.Next(child)) << c.text;
        EXPECT_FALSE(scanner.Next(child)) << c.text;
        EXPECT_EQ(scanner.Fault().code, c.code) << c.text;
        EXPECT_EQ(scanner.Fault().offset, c.at) << c.text;
    }
    // Nesting past the bound.
    std::string deep = "<A>";
    for (std::size_t i = 0; i <= syncml::model::kMaxNesting; ++i) deep += "<b>";
    deep += "</A>";
    syncml::model::ChildScanner scanner(deep, syncml::model::ScanMode::kTolerant);
    syncml::model::ChildElement child;
    EXPECT_FALSE(scanner.Next(child));
    EXPECT_EQ(scanner.Fault().code, syncml::ErrorCode::kTooDeep);
    EXPECT_EQ(scanner.Fault().offset, 3 + 3 * syncml::model::kMaxNesting);
}

TEST(FindBytes, Cases) {
    struct Case {
        std::string hay;
        std::string needle;
        int at;  // -1: not found
    };
    const Case cases[] = {
        {"abcabc", "cab", 2},
        {"abc", "abc", 0},
        {"abc", "abcd", -1},
        {"ab\0cd"s, "\0c"s, 2},
        {"ab\0cd"s, "cd", 3},
        {"]]>x]]>\0"s, "]]>\0"s, 4},
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        const char* hit = FindBytes(c.hay.data(), static_cast<int>(c.hay.size()), c.needle.data(),
                                    static_cast<int>(c.needle.size()));
        EXPECT_EQ(hit ? hit - c.hay.data() : -1, c.at) << c.hay << " / " << c.needle;
    }
    EXPECT_EQ(FindBytes(nullptr, 3, "a", 1), nullptr);
    EXPECT_EQ(FindBytes("abc", 3, nullptr, 1), nullptr);
    EXPECT_EQ(FindBytes("abc", 3, "a", 0), nullptr);
    EXPECT_EQ(FindBytes("abc", -1, "a", 1), nullptr);
    // The length bounds the search even when the text goes on.
    EXPECT_EQ(FindBytes("abc", 2, "c", 1), nullptr);
}

// Find looks at the places of the needle's first byte and hands over to memmem after many near
// misses: both ways, from any start, it finds what a plain search finds.
TEST(Find, AsAPlainSearchFromAnyStart) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        // Texts of few letters, so that near misses abound; long needles now and then.
        const int alphabet = 2 + static_cast<int>(rng() % 3);
        std::string hay(rng() % (round % 10 == 0 ? 5000 : 200), 'a');
        for (char& c : hay) c = static_cast<char>('a' + rng() % alphabet);
        std::string needle(1 + rng() % (round % 7 == 0 ? 300 : 8), 'a');
        for (char& c : needle) c = static_cast<char>('a' + rng() % alphabet);
        if (rng() % 3 == 0 && hay.size() > needle.size())
            hay.replace(hay.size() - needle.size(), needle.size(), needle);
        const std::size_t from = hay.empty() ? 0 : rng() % (hay.size() + 2);
        const std::size_t expected =
            from > hay.size() ? std::string_view::npos : std::string_view(hay).find(needle, from);
        ASSERT_EQ(syncml::model::Find(hay, needle, from), expected) << hay << " / " << needle << " from " << from;
    }
    // The worst case of first-byte matches: every place but the last is a near miss.
    const std::string hay = std::string(100000, 'a') + "b";
    EXPECT_EQ(syncml::model::Find(hay, std::string(500, 'a') + "b"), 100000u - 500u);
}

char* NewBuffer(const std::string& text) {
    char* buf = new char[text.size() + 1];
    std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    return buf;
}

TEST(ReplaceAll, Cases) {
    struct Case {
        std::string text, find, repl, expected;
    };
    const Case cases[] = {
        {"<SyncML xmlns=\"a\"><X/><SyncML xmlns=\"a\">", "<SyncML xmlns=\"a\">", "<SyncML>",
         "<SyncML><X/><SyncML>"},
        {"aaa", "a", "bb", "bbbbbb"},
        {"xyz", "q", "r", "xyz"},
        {"a\0b\0c"s, "\0"s, "--", "a--b--c"},
        // Replaced text is not scanned again, so a replacement holding the search text ends.
        {"a", "a", "aa", "aa"},
    };
    for (const auto& c : cases) {
        char* buf = NewBuffer(c.text);
        int len = static_cast<int>(c.text.size());
        ReplaceAll(buf, len, c.find.data(), static_cast<int>(c.find.size()), c.repl.data(),
                   static_cast<int>(c.repl.size()));
        EXPECT_EQ(std::string(buf, len), c.expected);
        EXPECT_EQ(buf[len], '\0');
        delete[] buf;
    }
}

TEST(ReplaceAll, IgnoresBadArguments) {
    char* buf = NewBuffer("abc");
    char* const original = buf;
    int len = 3;
    ReplaceAll(buf, len, nullptr, 1, "x", 1);
    ReplaceAll(buf, len, "a", 1, nullptr, 1);
    ReplaceAll(buf, len, "a", 0, "x", 1);
    ReplaceAll(buf, len, "a", 1, "x", 0);
    int zero = 0;
    ReplaceAll(buf, zero, "a", 1, "x", 1);
    EXPECT_EQ(buf, original);
    EXPECT_EQ(std::string(buf, len), "abc");
    delete[] buf;
    char* none = nullptr;
    ReplaceAll(none, len, "a", 1, "x", 1);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
