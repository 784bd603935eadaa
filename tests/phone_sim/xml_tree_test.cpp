// The phone's XML reader: the shapes SyncML messages take, and malformed input failing cleanly.
#include <string>

#include <gtest/gtest.h>

#include "xml_tree.h"

namespace syncml::sim {
namespace {

// The one text mixes a declaration, a DOCTYPE, a comment, character and entity references, CDATA,
// an empty element and embedded zero bytes, and ends with a newline and a zero byte after the
// root, which the parse accepts.
TEST(PhoneXmlReader, ReadsDeclarationsCDataReferencesAndZeroBytes) {
    using namespace std::string_literals;
    // The s suffix makes this a std::string literal with its full length, so the \0 bytes stay in
    // the text instead of ending it at the first one.
    const std::string text =
        "<?xml version=\"1.0\"?><!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" \"x\">"
        "<SyncML xmlns=\"syncml:SYNCML1.1\"><!-- c --><A><B> 12 </B><C>a&amp;b&#65;&#x42;&bogus;</C>"
        "<D><![CDATA[<raw>\0]]>&lt;</D><E/><F>id\0</F></A></SyncML>\n\0"s;
    XmlDocument doc;
    std::string error;
    ASSERT_TRUE(ParseXml(text, doc, error)) << error;
    EXPECT_EQ(doc.root.name, "SyncML");
    EXPECT_EQ(doc.root.NumberAt("A/B", -1), 12);
    // &amp;, &#65; and &#x42; become '&', 'A' and 'B', while the unknown &bogus; is kept exactly
    // as written.
    EXPECT_EQ(doc.root.TextAt("A/C"), "a&bAB&bogus;");
    // CDATA content comes through raw, zero byte and '<' included, and the &lt; after the section
    // adds one more '<' to the same text.
    EXPECT_EQ(doc.root.Find("A/D")->text, "<raw>\0<"s);
    EXPECT_TRUE(doc.root.Has("A/E"));
    // Outside CDATA the zero byte after "id" does not appear in the element's text.
    EXPECT_EQ(doc.root.TextAt("A/F"), "id");
    // Inner returns the source text between the tags with its spaces, while NumberAt read the same
    // element as 12.
    EXPECT_EQ(doc.Inner(*doc.root.Find("A/B")), " 12 ");
    // Text that is not a number gives back the caller's default.
    EXPECT_EQ(doc.root.NumberAt("A/C", -7), -7);
    EXPECT_FALSE(doc.root.Has("A/Z"));
}

TEST(PhoneXmlReader, MalformedInputFails) {
    const char* cases[] = {
        "",
        "plain text",
        "<A>",
        "<A></B>",
        "<A><B></A>",
        "<A><![CDATA[x</A>",
        "<A><!-- x</A>",
        "<A x=\"1></A>",
        "<A/ >",
        "<A></A>trailing",
        "<A></A><B></B>",
        "< ></>",
    };
    for (const char* c : cases) {
        XmlDocument doc;
        std::string error;
        EXPECT_FALSE(ParseXml(c, doc, error)) << c;
        EXPECT_FALSE(error.empty()) << c;
    }
}

// 10000 nested opening tags must end in a failed parse, while 64 matched levels still parse.
TEST(PhoneXmlReader, DeepNestingFailsInsteadOfRecursingOn) {
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "<a>";
    XmlDocument doc;
    std::string error;
    EXPECT_FALSE(ParseXml(deep, doc, error));
    std::string ok;
    for (int i = 0; i < 64; ++i) ok += "<a>";
    for (int i = 0; i < 64; ++i) ok += "</a>";
    EXPECT_TRUE(ParseXml(ok, doc, error)) << error;
}

TEST(PhoneXmlReader, EscapeWritesReferences) { EXPECT_EQ(EscapeXml("a<b>&c"), "a&lt;b&gt;&amp;c"); }

}  // namespace
}  // namespace syncml::sim
