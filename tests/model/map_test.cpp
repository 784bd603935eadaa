// Tests of Map and MapItem.
#include <gtest/gtest.h>

#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::ParseInner;
using syncml::test::Value;
using syncml::test::Xml;

// MapItems, Meta and the outer Source and Target are created out of order. The output still
// follows CmdID, Target, Source, MapItems, Meta. Each MapItem writes its Target before its Source.
TEST(Map, MapItemsComeBeforeCredAndMeta) {
    CSyncMLEmtMap map;
    map.CreateMeta()->AddMetInf("Type", "x");
    CSyncMLEmtMapItem* mapItem = map.AddMapItem();
    mapItem->CreateSource()->SetLoc("3", nullptr);
    mapItem->CreateTarget()->SetLoc("pc-1", nullptr);
    map.CreateSource()->SetLoc("./contacts", nullptr);
    map.CreateTarget()->SetLoc("./C", nullptr);
    map.SetCmdID(2);
    EXPECT_EQ(Xml(map),
              "<Map><CmdID>2</CmdID><Target><LocURI>./C</LocURI></Target><Source><LocURI>./contacts</LocURI></Source>"
              "<MapItem><Target><LocURI>pc-1</LocURI></Target><Source><LocURI>3</LocURI></Source></MapItem>"
              "<Meta><Type xmlns=\"syncml:metinf\">x</Type></Meta></Map>");
    // A Cred added later goes between the MapItems and the Meta, and an empty Cred still writes
    // its empty Meta and Data.
    map.CreateCred();
    EXPECT_NE(Xml(map).find("</MapItem><Cred><Meta></Meta><Data></Data></Cred><Meta>"), std::string::npos);
}

// Indexes start at 0, and an index past the end yields null rather than failing.
TEST(Map, GetMapItem) {
    CSyncMLEmtMap map;
    EXPECT_EQ(map.GetMapItem(0), nullptr);
    CSyncMLEmtMapItem* item = map.AddMapItem();
    EXPECT_EQ(map.GetMapItem(0), item);
    EXPECT_EQ(map.GetMapItem(1), nullptr);
    EXPECT_EQ(map.GetMapItemCount(), 1);
}

// The MapItem added before parsing is discarded, so the count is 2, not 3. The CmdID value has no
// counted NUL, while a parsed LocURI keeps one.
TEST(Map, Parse) {
    CSyncMLEmtMap map;
    map.AddMapItem();
    ParseInner(map,
               "<CmdID>5</CmdID><Target><LocURI>./contacts</LocURI></Target><Source><LocURI>./C</LocURI></Source>"
               "<MapItem><Target><LocURI>pc-1</LocURI></Target><Source><LocURI>17</LocURI></Source></MapItem>"
               "<MapItem><Target><LocURI>pc-2</LocURI></Target><Source><LocURI>18</LocURI></Source></MapItem>");
    EXPECT_EQ(Value(map.m_pCmdID.get()), "5");
    ASSERT_EQ(map.GetMapItemCount(), 2);
    EXPECT_STREQ(map.GetMapItem(0)->m_pTarget->GetLocURI(), "pc-1");
    EXPECT_EQ(Value(map.GetMapItem(1)->m_pSource->m_LocURI), "18\0"s);
}

// An empty MapItem is still written as a child, unlike an Item whose empty children are left out.
TEST(MapItem, EmptyIsStillGenerated) {
    CSyncMLEmtMapItem mapItem;
    mapItem.CreateTarget();
    EXPECT_EQ(syncml::test::AsChild(mapItem), "<MapItem></MapItem>");
}

}  // namespace
