// Tests of Add, Replace, Delete and Sync.
#include <gtest/gtest.h>

#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::ParseInner;
using syncml::test::Value;
using syncml::test::Xml;

// Each change type gets its children in a scrambled order: item 1, Meta, Cred, CmdID, NoResp, then
// item 2. The expected text shows the element fixes the output order itself: CmdID, Cred, Meta,
// then the items in the order they were added.
TEST(Change, GenerationOrderAndTags) {
    CSyncMLEmtAdd add;
    CSyncMLEmtReplace replace;
    CSyncMLEmtDelete del;
    // The shared base type lets one loop run the same steps on all three types; tags[i] is the tag
    // expected for all[i].
    CSyncMLEmtChange* all[] = {&add, &replace, &del};
    const std::string tags[] = {"Add", "Replace", "Delete"};
    for (int i = 0; i < 3; ++i) {
        CSyncMLEmtChange& c = *all[i];
        c.AddItem()->CreateSource()->SetLoc("1", nullptr);
        c.CreateMeta()->AddMetInf("Type", "text/x-vcard");
        c.CreateCred();
        c.SetCmdID(5);
        c.CreateNoResp();
        c.AddItem()->CreateSource()->SetLoc("2", nullptr);
        EXPECT_EQ(Xml(c), "<" + tags[i] + "><CmdID>5</CmdID><Cred><Meta></Meta><Data></Data></Cred>"
                          "<Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
                          "<Item><Source><LocURI>1</LocURI></Source></Item>"
                          "<Item><Source><LocURI>2</LocURI></Source></Item></" + tags[i] + ">");
    }
}

// GetItem answers only for indexes 0 to count-1. With two items, both 2 and -1 give nullptr, just
// as 0 does on an empty list.
TEST(Change, GetItem) {
    CSyncMLEmtAdd add;
    EXPECT_EQ(add.GetItem(0), nullptr);
    CSyncMLEmtItem* first = add.AddItem();
    CSyncMLEmtItem* second = add.AddItem();
    EXPECT_EQ(add.GetItemCount(), 2);
    EXPECT_EQ(add.GetItem(0), first);
    EXPECT_EQ(add.GetItem(1), second);
    EXPECT_EQ(add.GetItem(2), nullptr);
    EXPECT_EQ(add.GetItem(-1), nullptr);
}

// CmdID accepts 1 up to INT_MAX (2147483647). Zero and negative values are refused.
TEST(Change, CmdIDRange) {
    struct Case {
        int n;
        bool accepted;
        std::string xml;
    };
    const Case cases[] = {
        {1, true, "<Delete><CmdID>1</CmdID></Delete>"},
        {2147483647, true, "<Delete><CmdID>2147483647</CmdID></Delete>"},
        {0, false, "<Delete></Delete>"},
        {-3, false, "<Delete></Delete>"},
    };
    for (const auto& c : cases) {
        CSyncMLEmtDelete del;
        // A valid 7 goes in first, so the refused cases show the old value is replaced, not kept.
        del.SetCmdID(7);
        EXPECT_EQ(del.SetCmdID(c.n) != nullptr, c.accepted) << c.n;
        ASSERT_NE(del.m_pCmdID, nullptr);  // a refused value leaves an empty child
        // The refused, empty CmdID child generates nothing, so the element prints bare.
        EXPECT_EQ(Xml(del), c.xml);
    }
}

TEST(Change, Parse) {
    CSyncMLEmtReplace replace;
    // The item added before parsing is gone afterwards (count 0), so parsing drops earlier items.
    replace.AddItem();
    ParseInner(replace,
               "<CmdID>4</CmdID><NoResp/>");  // the empty NoResp fails the scan there
    // The CmdID read before the scan stopped is still kept.
    EXPECT_EQ(Value(replace.m_pCmdID.get()), "4");
    EXPECT_EQ(replace.GetItemCount(), 0);

    // The same object is parsed again. " 12abc" is read as an integer, skipping the leading space
    // and stopping at the letters, which gives 12. The unknown Copy child is passed over.
    ParseInner(replace,
               "<CmdID> 12abc</CmdID><NoResp></NoResp><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
               "<Item><Target><LocURI>7</LocURI></Target><Data><![CDATA[v]]></Data></Item>"
               "<Item><Target><LocURI>8</LocURI></Target></Item><Copy>x</Copy>");
    EXPECT_EQ(Value(replace.m_pCmdID.get()), "12");  // read with atoi, stored as set
    // Even written as an open and close pair, NoResp does not make the object hold a NoResp.
    EXPECT_EQ(replace.m_pNoResp, nullptr);
    EXPECT_STREQ(replace.m_pMeta->GetMetInf("Type"), "text/x-vcard");
    ASSERT_EQ(replace.GetItemCount(), 2);
    // Data taken from a CDATA section holds a counted trailing NUL: "v\0" is two bytes.
    EXPECT_EQ(Value(replace.GetItem(0)->m_pData.get()), "v\0"s);
    EXPECT_STREQ(replace.GetItem(1)->m_pTarget->GetLocURI(), "8");

    // A parsed 0 is refused exactly as SetCmdID(0) is: the slot holds an empty leaf, which Value
    // shows as "(null)".
    ParseInner(replace, "<CmdID>0</CmdID>");
    ASSERT_NE(replace.m_pCmdID, nullptr);
    EXPECT_EQ(Value(replace.m_pCmdID.get()), "(null)");  // 0 refused
}

// Commands are added as Replace(3), Add(4), Delete(5), Add(6). GetCmd keeps that insertion order,
// but generation groups them by tag: Adds 4 and 6, then Delete 5, then Replace 3.
TEST(Sync, GroupsCommandsByType) {
    CSyncMLEmtSync sync;
    CSyncMLEmtReplace* replace = sync.AddReplace();
    replace->SetCmdID(3);
    sync.AddAdd()->SetCmdID(4);
    sync.AddDelete()->SetCmdID(5);
    sync.AddAdd()->SetCmdID(6);
    sync.SetCmdID(2);
    EXPECT_EQ(sync.GetCmd(0), replace);
    EXPECT_STREQ(sync.GetCmd(1)->m_pTag, "Add");
    EXPECT_STREQ(sync.GetCmd(2)->m_pTag, "Delete");
    // Index 4 equals the count of four, so it is out of range.
    EXPECT_EQ(sync.GetCmd(4), nullptr);
    EXPECT_EQ(sync.GetCmdCount(), 4);
    EXPECT_EQ(Xml(sync),
              "<Sync><CmdID>2</CmdID><Add><CmdID>4</CmdID></Add><Add><CmdID>6</CmdID></Add>"
              "<Delete><CmdID>5</CmdID></Delete><Replace><CmdID>3</CmdID></Replace></Sync>");
}

// The header children are created in roughly the reverse of their output order. Output always runs
// CmdID, Cred, Target, Source, Meta, NumberOfChanges. The C++ "\\" is one backslash in the text.
TEST(Sync, HeaderChildrenOrder) {
    CSyncMLEmtSync sync;
    sync.SetNumberOfChanges(3);
    sync.CreateMeta()->AddMetInf("MaxObjSize", "4000");
    sync.CreateSource()->SetLoc("./contacts", nullptr);
    sync.CreateTarget()->SetLoc("./C\\Contacts.cdb", nullptr);
    sync.CreateCred()->SetBasicAuth("eA==");
    sync.CreateNoResp();
    sync.SetCmdID(9);
    EXPECT_EQ(Xml(sync),
              "<Sync><CmdID>9</CmdID><Cred><Meta><Format xmlns=\"syncml:metinf\">b64</Format>"
              "<Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type></Meta><Data>eA==</Data></Cred>"
              "<Target><LocURI>./C\\Contacts.cdb</LocURI></Target><Source><LocURI>./contacts</LocURI></Source>"
              "<Meta><MaxObjSize xmlns=\"syncml:metinf\">4000</MaxObjSize></Meta>"
              "<NumberOfChanges>3</NumberOfChanges></Sync>");
}

// NumberOfChanges and NumberOfChanged share the single slot m_pNumberOfChanges; only its tag says
// which one it is. Here 0 is accepted, unlike for CmdID, and -1 is refused.
TEST(Sync, NumberOfChangesSlot) {
    struct Case {
        bool changed;  // SetNumberOfChanged instead of SetNumberOfChanges
        int n;
        bool accepted;
        std::string xml;
    };
    const Case cases[] = {
        {false, 0, true, "<Sync><NumberOfChanges>0</NumberOfChanges></Sync>"},
        {true, 5, true, "<Sync><NumberOfChanged>5</NumberOfChanged></Sync>"},
        {false, -1, false, "<Sync></Sync>"},
        {true, -1, false, "<Sync></Sync>"},
    };
    for (const auto& c : cases) {
        CSyncMLEmtSync sync;
        sync.SetNumberOfChanged(8);  // whatever was there is replaced
        CSyncMLEmt* leaf = c.changed ? sync.SetNumberOfChanged(c.n) : sync.SetNumberOfChanges(c.n);
        EXPECT_EQ(leaf != nullptr, c.accepted);
        ASSERT_NE(sync.m_pNumberOfChanges, nullptr);
        // A refused value still switches the slot's tag to the setter that was called, and leaves
        // an empty leaf that prints nothing.
        EXPECT_STREQ(sync.m_pNumberOfChanges->m_pTag, c.changed ? "NumberOfChanged" : "NumberOfChanges");
        EXPECT_EQ(Xml(sync), c.xml);
    }
}

// The Add made beforehand is dropped. Of the body children, only Replace, Add and Delete are kept.
// Copy, Atomic (with the Add nested in it) and the inner Sync are skipped, which gives 3 commands.
TEST(Sync, Parse) {
    CSyncMLEmtSync sync;
    sync.AddAdd();
    ParseInner(sync,
               "<CmdID>3</CmdID><Target><LocURI>./contacts</LocURI></Target>"
               "<Source><LocURI>./C\\Contacts.cdb</LocURI></Source>"
               "<Meta><MaxObjSize xmlns=\"syncml:metinf\">65535</MaxObjSize></Meta>"
               "<NumberOfChanged>5</NumberOfChanged>"
               "<Replace><CmdID>4</CmdID></Replace><Copy><CmdID>5</CmdID></Copy>"
               "<Add><CmdID>6</CmdID></Add><Atomic><Add><CmdID>7</CmdID></Add></Atomic>"
               "<Delete><CmdID>8</CmdID></Delete><Sync><CmdID>9</CmdID></Sync>");
    EXPECT_EQ(Value(sync.m_pCmdID.get()), "3");
    EXPECT_STREQ(sync.m_pTarget->GetLocURI(), "./contacts");
    EXPECT_STREQ(sync.m_pSource->GetLocURI(), "./C\\Contacts.cdb");
    EXPECT_STREQ(sync.m_pMeta->GetMaxObjSize(), "65535");
    ASSERT_NE(sync.m_pNumberOfChanges, nullptr);
    EXPECT_STREQ(sync.m_pNumberOfChanges->m_pTag, "NumberOfChanged");
    EXPECT_EQ(Value(sync.m_pNumberOfChanges.get()), "5");
    ASSERT_EQ(sync.GetCmdCount(), 3);
    const char* order[] = {"Replace", "Add", "Delete"};
    const char* ids[] = {"4", "6", "8"};
    for (int i = 0; i < 3; ++i) {
        // GetCmd returns the base element type, so the cast is needed to reach m_pCmdID.
        auto* cmd = static_cast<CSyncMLEmtChange*>(sync.GetCmd(i));
        EXPECT_STREQ(cmd->m_pTag, order[i]);
        EXPECT_EQ(Value(cmd->m_pCmdID.get()), ids[i]);
    }
    const std::string xml = Xml(sync);
    // The parsed NumberOfChanged tag survives generation and comes just before the first grouped
    // Add.
    EXPECT_NE(xml.find("<NumberOfChanged>5</NumberOfChanged><Add>"), std::string::npos) << xml;
}

}  // namespace
