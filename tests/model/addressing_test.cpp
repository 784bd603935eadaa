// Tests of the location elements and Cred.
#include <gtest/gtest.h>

#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::AsChild;
using syncml::test::ParseInner;
using syncml::test::Value;
using syncml::test::Xml;

// Each case sets a URI and a name, then renders the target as a child: a null or empty part is
// left out, and with both absent the element renders as "(null)".
TEST(Location, Generation) {
    struct Case {
        const char* uri;
        const char* name;
        std::string xml;  // "(null)" from GetValue: omitted by a parent
    };
    const Case cases[] = {
        {"x", nullptr, "<Target><LocURI>x</LocURI></Target>"},
        {"./devinf11", "", "<Target><LocURI>./devinf11</LocURI></Target>"},
        {nullptr, "Phone", "<Target><LocName>Phone</LocName></Target>"},
        {"IMEI:1", "Phone", "<Target><LocURI>IMEI:1</LocURI><LocName>Phone</LocName></Target>"},
        {nullptr, nullptr, "(null)"},
        {"", "", "(null)"},
    };
    for (const auto& c : cases) {
        CSyncMLEmtTarget target;
        // SetLoc returns true even when both arguments are null or empty, as the last two cases
        // show.
        EXPECT_TRUE(target.SetLoc(c.uri, c.name));
        EXPECT_EQ(AsChild(target), c.xml);
    }
    CSyncMLEmtTarget empty;
    // A target never given a location still writes its empty tag pair through its own XML, unlike
    // AsChild.
    EXPECT_EQ(Xml(empty), "<Target></Target>");  // its own MakeXML still works
}

TEST(Location, TagsOfTheFourClasses) {
    CSyncMLEmtTarget t;
    CSyncMLEmtSource s;
    CSyncMLEmtTargetParent tp;
    CSyncMLEmtSourceParent sp;
    // All four classes are driven through the CSyncMLEmtLocation base; the body is the same LocURI
    // and only the tag name differs.
    CSyncMLEmtLocation* all[] = {&t, &s, &tp, &sp};
    const std::string tags[] = {"Target", "Source", "TargetParent", "SourceParent"};
    for (int i = 0; i < 4; ++i) {
        all[i]->SetLoc("1", nullptr);
        EXPECT_EQ(Xml(*all[i]), "<" + tags[i] + "><LocURI>1</LocURI></" + tags[i] + ">");
    }
}

TEST(Location, SetLocAppends) {
    CSyncMLEmtSource source;
    source.SetLoc("a", "b");
    // A second SetLoc adds to the held values instead of replacing them: URI "a" then "c" reads
    // "ac", and a null name leaves "b" as it was.
    source.SetLoc("c", nullptr);
    EXPECT_STREQ(source.GetLocURI(), "ac");
    EXPECT_STREQ(source.GetLocName(), "b");
}

TEST(Location, ParseKeepsTheCountedTerminator) {
    CSyncMLEmtSource source;
    // The leading line break and the unknown Other element are passed over; parsed values keep a
    // trailing NUL in their length, so Value is compared with strings ending in "\0".
    ParseInner(source, "\r\n<LocURI>./contacts</LocURI><Other>x</Other><LocName>Contacts</LocName>");
    EXPECT_STREQ(source.GetLocURI(), "./contacts");
    EXPECT_EQ(Value(source.m_LocURI), "./contacts\0"s);
    EXPECT_EQ(Value(source.m_LocName), "Contacts\0"s);

    CSyncMLEmtTarget empty;
    // An empty LocURI element still gives a value one byte long.
    ParseInner(empty, "<LocURI></LocURI>");
    EXPECT_STREQ(empty.GetLocURI(), "");  // present, holding only the terminator
    EXPECT_EQ(Value(empty.m_LocURI), "\0"s);
}

TEST(Cred, BasicAuth) {
    CSyncMLEmtCred cred;
    // A null credential is refused; a given one is wrapped with the b64 format and the basic-auth
    // type in Meta.
    EXPECT_FALSE(cred.SetBasicAuth(nullptr));
    EXPECT_TRUE(cred.SetBasicAuth("dXNlcjpwYXNz"));
    EXPECT_EQ(Xml(cred),
              "<Cred><Meta><Format xmlns=\"syncml:metinf\">b64</Format>"
              "<Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type></Meta>"
              "<Data>dXNlcjpwYXNz</Data></Cred>");
}

TEST(Cred, EmptyCredIsStillGenerated) {
    CSyncMLEmtCred cred;
    // Even an unset Cred renders as a child, with empty Meta and Data.
    EXPECT_EQ(AsChild(cred), "<Cred><Meta></Meta><Data></Data></Cred>");
}

TEST(Cred, Parse) {
    CSyncMLEmtCred cred;
    ParseInner(cred,
               "<Meta><Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type></Meta>"
               "<Data>dXNlcjpwYXNz</Data>");
    // The Type is looked up by name and reads back without the terminator, while Data keeps it.
    EXPECT_STREQ(cred.m_Meta.GetMetInf("Type"), "syncml:auth-basic");
    EXPECT_EQ(Value(cred.m_Data), "dXNlcjpwYXNz\0"s);
}

}  // namespace
