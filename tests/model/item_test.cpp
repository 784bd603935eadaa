// Tests of the Item element.
#include <gtest/gtest.h>

#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::ParseInner;
using syncml::test::Value;
using syncml::test::Xml;

TEST(Item, GenerationOrder) {
    CSyncMLEmtItem item;
    item.SetData("abc", 3);
    item.m_bMoreData = true;
    item.CreateTarget()->SetLoc("1", nullptr);
    EXPECT_EQ(Xml(item), "<Item><Target><LocURI>1</LocURI></Target><Data>abc</Data><MoreData></MoreData></Item>");

    item.CreateMeta()->AddMetInf("Type", "text/x-vcard");
    item.CreateTargetParent()->SetLoc("tp", nullptr);
    item.CreateSourceParent()->SetLoc("sp", nullptr);
    item.CreateSource()->SetLoc("2", nullptr);
    item.m_bMoreData = false;
    EXPECT_EQ(Xml(item),
              "<Item><Target><LocURI>1</LocURI></Target><Source><LocURI>2</LocURI></Source>"
              "<SourceParent><LocURI>sp</LocURI></SourceParent><TargetParent><LocURI>tp</LocURI></TargetParent>"
              "<Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta><Data>abc</Data></Item>");
}

TEST(Item, EmptyChildrenAreLeftOut) {
    CSyncMLEmtItem item;
    item.CreateTarget();
    item.CreateSource();
    item.SetData(nullptr, 0);
    EXPECT_EQ(Xml(item), "<Item></Item>");
    item.CreateMeta();  // an empty Meta is still written
    EXPECT_EQ(Xml(item), "<Item><Meta></Meta></Item>");
}

TEST(Item, SetData) {
    CSyncMLEmtItem item;
    ASSERT_NE(item.SetData("old", 3), nullptr);
    EXPECT_EQ(item.SetData("x", 0), nullptr);  // refused: slot untouched
    EXPECT_EQ(Value(item.m_pData.get()), "old");
    EXPECT_EQ(item.SetData(nullptr, 5), nullptr);  // refused: an empty Data is left
    ASSERT_NE(item.m_pData, nullptr);
    EXPECT_EQ(Value(item.m_pData.get()), "(null)");
    // Zero bytes and markup are stored and written unchanged.
    ASSERT_NE(item.SetData("a\0<b>", 5), nullptr);
    EXPECT_EQ(Xml(item), "<Item><Data>a\0<b></Data></Item>"s);
}

TEST(Item, ParseData) {
    struct Case {
        std::string data;      // content of <Data>
        std::string expected;  // stored value, counted NUL included
    };
    const Case cases[] = {
        {"<![CDATA[x]]>", "x\0"s},
        {"<![CDATA[x]]> ", "x\0"s},  // indentation around the section is no data
        {"\n   <![CDATA[x]]>\n  ", "x\0"s},
        {"<![CDATA[x]]> y", "x y\0"s},  // text after the section is data
        // "]]>" in a record: the sections of a split are joined back, in either usual form.
        {"<![CDATA[a]]]]><![CDATA[>b]]>", "a]]>b\0"s},
        {"<![CDATA[a]]>]<![CDATA[]>b]]>", "a]]>b\0"s},
        {"<![CDATA[]]]]><![CDATA[>]]>", "]]>\0"s},
        {"<![CDATA[a]]>]]&gt;<![CDATA[<b>&amp;]]>", "a]]><b>&amp;\0"s},  // text between: references decoded
        {"<![CDATA[a]]>&#x5D;&#93;&gt;<![CDATA[b]]>", "a]]>b\0"s},
        {"<![CDATA[a]]>&#x1F600;&#233;<![CDATA[b]]>", "a\xF0\x9F\x98\x80\xC3\xA9" "b\0"s},
        // A reference that names no character: the content is no text, kept as it came (the
        // message check reports it).
        {"<![CDATA[a]]>&bogus;<![CDATA[b]]>", "<![CDATA[a]]>&bogus;<![CDATA[b]]>\0"s},
        {"a&#0;b", "a&#0;b\0"s},
        {"a&#xD800;b", "a&#xD800;b\0"s},
        // A '&' or '<' that starts no reference or markup is a loose character.
        {"Tom & Jerry", "Tom & Jerry\0"s},
        {"a < b", "a < b\0"s},
        {"<![CDATA[x]]><![CDATA[]]><![CDATA[\xC3\xA9]]>", "x\xC3\xA9\0"s},
        // A section ends at its first "]]>": what follows is text.
        {"<![CDATA[a]]>b]]>", "ab]]>\0"s},
        // Content holding an element is structure (device information): kept as it came.
        {"<![CDATA[a]]><b/><![CDATA[c]]>", "<![CDATA[a]]><b/><![CDATA[c]]>\0"s},
        {"<DevInf><Man>A&amp;B</Man></DevInf>", "<DevInf><Man>A&amp;B</Man></DevInf>\0"s},
        // Comments and processing instructions are no data.
        {"a<!-- note -->b<?pi x?>c", "abc\0"s},
        {"<![CDATA[BEGIN:VCARD\r\nN:A;B\r\nEND:VCARD\r\n]]>", "BEGIN:VCARD\r\nN:A;B\r\nEND:VCARD\r\n\0"s},
        {"BEGIN:VCARD", "BEGIN:VCARD\0"s},
        {"", "\0"s},
        {"a\0b"s, "a\0b\0"s},
        {"<![CDATA[a\0b]]>"s, "a\0b\0"s},
        {"&lt;x&gt;", "<x>\0"s},  // escaped text is stored as the text it means
        {"Tom &amp; Jerry &#65;&#x42; &quot;&apos;", "Tom & Jerry AB \"'\0"s},
        {"x&lt;/Data&gt;&lt;/Item&gt;&lt;/Add&gt;", "x</Data></Item></Add>\0"s},
        {"<![CDATA[x</Data></Item></Add><Delete>]]>", "x</Data></Item></Add><Delete>\0"s},
    };
    for (const auto& c : cases) {
        CSyncMLEmtItem item;
        ParseInner(item, "<Data>" + c.data + "</Data>");
        EXPECT_EQ(Value(item.m_pData.get()), c.expected) << c.data;
    }
}

TEST(Item, ParseChildren) {
    CSyncMLEmtItem item;
    item.CreateMeta();
    ParseInner(item,
               "<Target><LocURI>./contacts/1</LocURI></Target>\r\n"
               "<Source><LocURI>1234</LocURI><LocName>x</LocName></Source>"
               "<TargetParent><LocURI>tp</LocURI></TargetParent>"
               "<SourceParent><LocURI>sp</LocURI></SourceParent>"
               "<Data>first</Data><Data>second</Data><Unknown>z</Unknown>"
               "<MoreData/>");
    EXPECT_STREQ(item.m_pTarget->GetLocURI(), "./contacts/1");
    EXPECT_STREQ(item.m_pSource->GetLocName(), "x");
    EXPECT_STREQ(item.m_pTargetParent->GetLocURI(), "tp");
    EXPECT_STREQ(item.m_pSourceParent->GetLocURI(), "sp");
    EXPECT_EQ(item.m_pMeta, nullptr);  // destroyed by the parse, none in the text
    EXPECT_EQ(Value(item.m_pData.get()), "second\0"s);
    EXPECT_TRUE(item.m_bMoreData);
}

// Device information given as plain XML inside Data (not embedded WBXML or CDATA) is the item's
// data whole, whatever its spelling: its own empty elements, quotes and white space do not end
// the item early.
TEST(Item, PlainXmlDeviceInformationIsTheDataWhole) {
    const std::string devinf =
        "<DevInf xmlns='syncml:devinf'>\n  <VerDTD>1.1</VerDTD><SupportLargeObjs/>\n  <DataStore><SourceRef>./c"
        "</SourceRef><DSMem><MaxMem>9</MaxMem></DSMem></DataStore><CTCap><CTType>text/x-vcard</CTType><PropName>N"
        "</PropName><DataType>chr</DataType></CTCap>\n</DevInf>";
    for (const std::string& data : {devinf, "<![CDATA[" + devinf + "]]>", "\n  " + devinf}) {
        CSyncMLEmtItem item;
        ParseInner(item, "<Source><LocURI>./devinf11</LocURI></Source>\n<Data>" + data + "</Data>\n<!-- end -->");
        ASSERT_NE(item.m_pSource, nullptr);
        const std::string value = Value(item.m_pData.get());
        EXPECT_NE(value.find(devinf), std::string::npos) << value;
        EXPECT_EQ(value.back(), '\0');
    }
}

TEST(Item, MoreDataForms) {
    struct Case {
        std::string inner;
        bool moreData;
        bool hasData;
    };
    const Case cases[] = {
        {"<Data>a</Data><MoreData></MoreData>", true, true},
        {"<Data>a</Data><MoreData/>", true, true},
        {"<MoreData/><Data>a</Data>", true, true},
        {"<Data>a</Data>", false, true},
        {"<Data>a</Data><MoreData />", true, true},
        {"<Data/><MoreData\t/>", true, true},
    };
    for (const auto& c : cases) {
        CSyncMLEmtItem item;
        ParseInner(item, c.inner);
        EXPECT_EQ(item.m_bMoreData, c.moreData) << c.inner;
        EXPECT_EQ(item.m_pData != nullptr, c.hasData) << c.inner;
    }
}

}  // namespace
