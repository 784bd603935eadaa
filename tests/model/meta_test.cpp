// Tests of the Meta element and its metinf entries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::ParseInner;
using syncml::test::Xml;

// Maps a null lookup result to "(null)" so it can be compared as a string.
std::string Text(const char* s) { return s ? s : "(null)"; }

// Lookup needs the exact name: a prefix, a different case or a null name finds nothing. Generation
// writes each entry again with the metinf namespace.
TEST(Meta, ParseEntriesWithTheMetinfNamespace) {
    CSyncMLEmtMeta meta;
    ParseInner(meta,
              "<Type xmlns=\"syncml:metinf\">text/x-vcard</Type>"
              "<MaxObjSize xmlns=\"syncml:metinf\">8192</MaxObjSize>");
    EXPECT_EQ(Text(meta.GetMetInf("Type")), "text/x-vcard");
    EXPECT_EQ(Text(meta.GetMaxObjSize()), "8192");
    EXPECT_EQ(meta.GetMetInf("Typ"), nullptr);
    EXPECT_EQ(meta.GetMetInf("type"), nullptr);
    EXPECT_EQ(meta.GetMetInf(nullptr), nullptr);
    EXPECT_EQ(Xml(meta),
              "<Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type>"
              "<MaxObjSize xmlns=\"syncml:metinf\">8192</MaxObjSize></Meta>");
}

// A phone's meta entries read the same in every spelling: without the namespace, with it in
// either quoting or case, with a prefix, with other attributes or white space; only an entry
// that names another namespace is left out. Written back, each has the one spelling of the PC.
TEST(Meta, ParseReadsEntriesInEverySpelling) {
    // entries is the number of entries the parse keeps; name and text describe the first of them.
    struct Case {
        std::string inner;
        int entries;
        std::string name;  // of the first entry
        std::string text;
    };
    // A prefix is dropped from the stored name. Text stops at an embedded zero, so "12\0tail"
    // reads as "12". A comment is skipped. An entry with child elements, like Anchor, keeps its
    // inner markup as text. Only an entry naming the devinf namespace is dropped.
    const Case cases[] = {
        {"<Type>text/plain</Type>", 1, "Type", "text/plain"},
        {"<Type xmlns='syncml:metinf'>text/plain</Type>", 1, "Type", "text/plain"},
        {"<Type xmlns = \"SYNCML:METINF\" >text/plain</Type >", 1, "Type", "text/plain"},
        {"<Type xmlns=\"syncml:devinf\">text/plain</Type>", 0, "", ""},
        {"<Type xmlns='syncml:devinf'>text/plain</Type><Format>b64</Format>", 1, "Format", "b64"},
        {"<Type  xmlns=\"syncml:metinf\">x</Type>", 1, "Type", "x"},
        {"<Type a=\"1\" xmlns=\"syncml:metinf\">x</Type>", 1, "Type", "x"},
        {"<Type\txmlns:m=\"syncml:metinf\">x</Type>", 1, "Type", "x"},
        {"<m:Type xmlns:m='syncml:metinf'>x</m:Type>", 1, "Type", "x"},
        {"<Size xmlns=\"syncml:metinf\">12\0tail</Size>"s, 1, "Size", "12"},
        {"<Type>a</Type><Size xmlns=\"syncml:metinf\">3</Size>", 2, "Type", "a"},
        {"\n  <!-- sizes -->\n  <MaxMsgSize>8000</MaxMsgSize>\n", 1, "MaxMsgSize", "8000"},
        {"<Anchor><Last>1</Last><Next>2</Next></Anchor>", 1, "Anchor", "<Last>1</Last><Next>2</Next>"},
    };
    for (const auto& c : cases) {
        CSyncMLEmtMeta meta;
        ParseInner(meta, c.inner);
        // ASSERT rather than EXPECT, so a wrong count stops the case before GetMetInfAt(0) is
        // used.
        ASSERT_EQ(meta.GetMetInfCount(), c.entries) << c.inner;
        if (c.entries == 0) {
            EXPECT_EQ(Xml(meta), "<Meta></Meta>");
            continue;
        }
        EXPECT_EQ(Text(meta.GetMetInfAt(0)->GetName()), c.name) << c.inner;
        EXPECT_EQ(Text(meta.GetMetInfAt(0)->GetText()), c.text) << c.inner;
        EXPECT_EQ(Text(meta.GetMetInf(c.name.c_str())), c.text) << c.inner;
        // 7 is the length of "<Meta><" and 23 is that of the space, xmlns, '=', the two quotes,
        // the 13-character namespace and '>'. Whatever spelling was parsed, only the namespaced
        // form is written.
        EXPECT_EQ(Xml(meta).substr(0, 7 + c.name.size() + 23),
                  "<Meta><" + c.name + " xmlns=\"syncml:metinf\">") << c.inner;
    }
}

// Parsing clears the entries added earlier instead of adding to them.
TEST(Meta, ParseReplacesEntries) {
    CSyncMLEmtMeta meta;
    meta.AddMetInf("Type", "a");
    ParseInner(meta, "<Size xmlns=\"syncml:metinf\">3</Size>");
    EXPECT_EQ(meta.GetMetInf("Type"), nullptr);
    EXPECT_EQ(Text(meta.GetMetInf("Size")), "3");
}

// A missing sub-element reads as null and an empty one as an empty string. Attributes on the
// sub-element, prefixes and white space between sub-elements do not hide it. Lookups for another
// entry's sub-elements return null.
TEST(Meta, SubElementLookups) {
    struct Case {
        std::string inner;
        std::string last, next, freeMem, freeID;
    };
    const Case cases[] = {
        {"<Anchor xmlns=\"syncml:metinf\"><Last>1</Last><Next>2</Next></Anchor>", "1", "2", "(null)",
         "(null)"},
        {"<Anchor xmlns=\"syncml:metinf\"><Next>2</Next></Anchor>", "(null)", "2", "(null)", "(null)"},
        {"<Anchor xmlns=\"syncml:metinf\">\r\n<Last></Last>\r\n<Next>20091230T101010Z</Next></Anchor>", "",
         "20091230T101010Z", "(null)", "(null)"},
        {"<Anchor xmlns=\"syncml:metinf\"><Last a=\"1\">1</Last></Anchor>", "1", "(null)", "(null)", "(null)"},
        {"<Anchor>\n  <Last>7</Last>\n  <Next>8</Next>\n</Anchor>", "7", "8", "(null)", "(null)"},
        {"<mi:Anchor xmlns:mi='syncml:metinf'><mi:Last>3</mi:Last><mi:Next>4</mi:Next></mi:Anchor>", "3", "4",
         "(null)", "(null)"},
        {"<Mem xmlns=\"syncml:metinf\"><FreeMem>8100</FreeMem><FreeID>81</FreeID></Mem>", "(null)", "(null)",
         "8100", "81"},
        {"<Anchor xmlns=\"syncml:metinf\"></Anchor>", "(null)", "(null)", "(null)", "(null)"},
    };
    for (const auto& c : cases) {
        CSyncMLEmtMeta meta;
        ParseInner(meta, c.inner);
        EXPECT_EQ(Text(meta.GetAnchorLast()), c.last) << c.inner;
        EXPECT_EQ(Text(meta.GetAnchorNext()), c.next) << c.inner;
        EXPECT_EQ(Text(meta.GetFreeMem()), c.freeMem) << c.inner;
        EXPECT_EQ(Text(meta.GetFreeID()), c.freeID) << c.inner;
    }
}

// Text given to AddMetInf is stored as markup, not escaped, so the anchor lookups find Last and
// Next in it, and it is written back unchanged.
TEST(Meta, BuiltAnchorIsReadBack) {
    CSyncMLEmtMeta meta;
    EXPECT_TRUE(meta.AddMetInf("Anchor", "<Last>20240101T000000Z</Last><Next>20240102T000000Z</Next>"));
    EXPECT_EQ(Text(meta.GetAnchorLast()), "20240101T000000Z");
    EXPECT_EQ(Text(meta.GetAnchorNext()), "20240102T000000Z");
    EXPECT_EQ(Xml(meta),
              "<Meta><Anchor xmlns=\"syncml:metinf\"><Last>20240101T000000Z</Last>"
              "<Next>20240102T000000Z</Next></Anchor></Meta>");
}

// Both a null name and a null text are refused and add nothing. Duplicates are kept in order, and
// GetMetInf returns the first. An entry with empty text counts but writes nothing, so three
// entries produce two tags.
TEST(Meta, AddMetInfAndGeneration) {
    CSyncMLEmtMeta meta;
    EXPECT_EQ(Xml(meta), "<Meta></Meta>");
    int n = 0;
    EXPECT_NE(meta.GetValue(n), nullptr);  // an empty Meta is still generated
    EXPECT_FALSE(meta.AddMetInf(nullptr, "x"));
    EXPECT_FALSE(meta.AddMetInf("Type", nullptr));
    EXPECT_EQ(meta.GetMetInfCount(), 0);
    EXPECT_TRUE(meta.AddMetInf("Type", "text/x-vcard"));
    EXPECT_TRUE(meta.AddMetInf("Size", ""));  // kept, but generates nothing
    EXPECT_TRUE(meta.AddMetInf("Type", "text/vcard"));
    EXPECT_EQ(Text(meta.GetMetInf("Type")), "text/x-vcard");  // the first of the name
    EXPECT_EQ(Xml(meta),
              "<Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type>"
              "<Type xmlns=\"syncml:metinf\">text/vcard</Type></Meta>");
}

// An unset entry returns null from both calls. For an entry with a name, GetValue returns its XML
// with the NUL counted in the length. Empty text again makes MakeXML return null.
TEST(MetInf, GetValueAndMakeXML) {
    CSyncMLEmtMetInf entry;
    int n = -1;
    EXPECT_EQ(entry.GetValue(n), nullptr);
    EXPECT_EQ(entry.MakeXML(n), nullptr);
    EXPECT_FALSE(entry.Set(nullptr, "x"));
    EXPECT_TRUE(entry.Set("MaxMsgSize", "10000"));
    const char* xml = entry.GetValue(n);
    ASSERT_NE(xml, nullptr);
    EXPECT_STREQ(xml, "<MaxMsgSize xmlns=\"syncml:metinf\">10000</MaxMsgSize>");
    EXPECT_EQ(n, static_cast<int>(std::strlen(xml)) + 1);
    EXPECT_TRUE(entry.Set("Size", ""));
    EXPECT_EQ(entry.MakeXML(n), nullptr);
}

}  // namespace
