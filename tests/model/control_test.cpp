// Tests of Alert, Status, Results, Get and Put.
#include <gtest/gtest.h>

#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::ParseInner;
using syncml::test::Value;
using syncml::test::Xml;

// The match is exact and case-sensitive. A different case, an extra letter or a surrounding space
// all fail.
TEST(Status, SetCmdAcceptsExactlyTheSixteenNames) {
    const char* accepted[] = {"Add",     "Alert",   "Atomic", "Copy",     "Delete", "Exec",
                              "Get",     "Map",     "Put",    "Replace",  "Results", "Search",
                              "Sequence", "Status", "Sync",   "SyncHdr"};
    for (const char* name : accepted) {
        CSyncMLEmtStatus status;
        EXPECT_NE(status.SetCmd(name), nullptr) << name;
        EXPECT_EQ(Value(status.m_pCmd.get()), name);
    }
    const char* refused[] = {"add", "Adds", "MapItem", "SyncBody", " Add", "Add ", "Final"};
    for (const char* name : refused) {
        CSyncMLEmtStatus status;
        // "Get" is set first, so each refusal can be seen to replace it.
        status.SetCmd("Get");
        EXPECT_EQ(status.SetCmd(name), nullptr) << name;
        ASSERT_NE(status.m_pCmd, nullptr) << name;  // replaced by an empty leaf
        // The refused name leaves a leaf with no value, which Value shows as "(null)".
        EXPECT_EQ(Value(status.m_pCmd.get()), "(null)") << name;
    }
    CSyncMLEmtStatus status;
    status.SetCmd("Get");
    // An empty or null name differs from an unknown one: it returns nullptr but leaves "Get" in
    // place.
    EXPECT_EQ(status.SetCmd(""), nullptr);
    EXPECT_EQ(status.SetCmd(nullptr), nullptr);
    EXPECT_EQ(Value(status.m_pCmd.get()), "Get");  // untouched
}

// The lower bounds differ per field: CmdID needs at least 1, MsgRef and CmdRef at least 0, and
// Data takes any int, even -5.
TEST(Status, NumberSetterRanges) {
    struct Case {
        const char* what;
        int n;
        bool accepted;
    };
    const Case cases[] = {
        {"CmdID", 1, true},   {"CmdID", 0, false},  {"CmdID", -1, false},
        {"MsgRef", 0, true},  {"MsgRef", -1, false}, {"CmdRef", 0, true},
        {"CmdRef", -1, false}, {"Data", 200, true},  {"Data", -5, true},
    };
    for (const auto& c : cases) {
        CSyncMLEmtStatus status;
        const std::string what = c.what;
        // The setter is picked by name, and each result is cast to the common base so one check
        // covers all four.
        CSyncMLEmt* leaf = what == "CmdID"    ? static_cast<CSyncMLEmt*>(status.SetCmdID(c.n))
                           : what == "MsgRef" ? static_cast<CSyncMLEmt*>(status.SetMsgRef(c.n))
                           : what == "CmdRef" ? static_cast<CSyncMLEmt*>(status.SetCmdRef(c.n))
                                              : static_cast<CSyncMLEmt*>(status.SetData(c.n));
        EXPECT_EQ(leaf != nullptr, c.accepted) << c.what << " " << c.n;
        // An accepted value prints as one child holding its decimal text. A refused one leaves no
        // child in the output.
        const std::string expected =
            c.accepted ? "<Status><" + what + ">" + std::to_string(c.n) + "</" + what + "></Status>" : "<Status></Status>";
        EXPECT_EQ(Xml(status), expected);
    }
}

TEST(Alert, DataSetters) {
    CSyncMLEmtAlert alert;
    // For Alert, SetData(0) is refused and no Data child is printed.
    EXPECT_EQ(alert.SetData(0), nullptr);
    EXPECT_EQ(Xml(alert), "<Alert></Alert>");
    EXPECT_NE(alert.SetData(206), nullptr);
    EXPECT_EQ(Xml(alert), "<Alert><Data>206</Data></Alert>");
    // A zero length refuses before touching the slot, so 206 remains.
    EXPECT_EQ(alert.SetData("x", 0), nullptr);  // slot untouched
    EXPECT_EQ(Value(alert.m_pData.get()), "206");
    // A null text with a nonzero length empties the slot, and the empty Data prints nothing.
    EXPECT_EQ(alert.SetData(nullptr, 3), nullptr);  // an empty Data is left
    EXPECT_EQ(Xml(alert), "<Alert></Alert>");
    EXPECT_NE(alert.SetData("201", 3), nullptr);
    EXPECT_EQ(Value(alert.m_pData.get()), "201");
}

// Children are set in about the reverse of output order. Output runs CmdID, MsgRef, CmdRef, Cmd,
// TargetRef, SourceRef, Data, Item. CmdRef 0 is accepted, and the empty Chal is not printed.
TEST(Status, ReplyGeneration) {
    CSyncMLEmtStatus status;
    status.CreateItem()->SetData("x", 1);
    status.SetData(200);
    status.CreateChal();  // empty: left out
    status.SetSourceRef("IMEI:3");
    status.SetTargetRef("http://pc");
    status.SetCmd("SyncHdr");
    status.SetCmdRef(0);
    status.SetMsgRef(1);
    status.SetCmdID(2);
    EXPECT_EQ(Xml(status),
              "<Status><CmdID>2</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
              "<TargetRef>http://pc</TargetRef><SourceRef>IMEI:3</SourceRef><Data>200</Data>"
              "<Item><Data>x</Data></Item></Status>");
    status.CreateCred();
    // A Cred made later lands between SourceRef and Data. Unlike Chal, it prints even when empty.
    EXPECT_NE(Xml(status).find("</SourceRef><Cred><Meta></Meta><Data></Data></Cred><Data>200</Data>"), std::string::npos);
}

// GetDataInt gives 0 when there is no Data, when Data is empty, and when the parsed text is not a
// number ("abc"). A stored 0 looks the same as these cases.
TEST(Status, GetDataInt) {
    CSyncMLEmtStatus status;
    EXPECT_EQ(status.GetDataInt(), 0);
    status.SetData(nullptr, 1);
    EXPECT_EQ(status.GetDataInt(), 0);
    status.SetData(508);
    EXPECT_EQ(status.GetDataInt(), 508);
    // Parsing into the same object replaces the Data set by SetData(508).
    ParseInner(status, "<Data>213</Data>");
    EXPECT_EQ(status.GetDataInt(), 213);
    ParseInner(status, "<Data>abc</Data>");
    EXPECT_EQ(status.GetDataInt(), 0);
}

TEST(Status, Parse) {
    CSyncMLEmtStatus status;
    // This Data of 1 is replaced by the parsed 212.
    status.SetData(1);
    ParseInner(status,
               "<CmdID>3</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
               "<TargetRef>IMEI:1</TargetRef><SourceRef>http://pc</SourceRef>"
               "<Cred><Data>x</Data></Cred><Chal><Meta></Meta></Chal><Data>212</Data>"
               "<Item><Source><LocURI>1</LocURI></Source></Item>");
    EXPECT_EQ(Value(status.m_pCmdID.get()), "3");
    EXPECT_EQ(Value(status.m_pMsgRef.get()), "1");
    EXPECT_EQ(Value(status.m_pCmdRef.get()), "0");
    EXPECT_EQ(Value(status.m_pCmd.get()), "SyncHdr");            // text setter: no counted NUL
    EXPECT_EQ(Value(status.m_pTargetRef.get()), "IMEI:1");
    EXPECT_EQ(Value(status.m_pSourceRef.get()), "http://pc");
    EXPECT_EQ(Value(status.m_pData.get()), "212\0"s);            // parsed bytes: NUL counted
    EXPECT_EQ(Value(status.m_pCred->m_Data), "x\0"s);
    // A Chal holding only an empty Meta leaves no Chal on the object.
    EXPECT_EQ(status.m_pChal, nullptr);
    EXPECT_STREQ(status.m_pItem->m_pSource->GetLocURI(), "1");
}

// "(absent)" means the slot pointer is null, and "(null)" means a slot holding an empty leaf. The
// cases separate the two outcomes per field.
TEST(Status, ParseEdgeValues) {
    struct Case {
        std::string inner;
        std::string cmd, targetRef, cmdRef;
    };
    const Case cases[] = {
        {"<Cmd>Foo</Cmd>", "(null)", "(absent)", "(absent)"},           // unknown name: empty slot
        {"<Cmd></Cmd>", "(absent)", "(absent)", "(absent)"},            // empty text: no slot
        {"<Cmd>Add\0x</Cmd>"s, "Add", "(absent)", "(absent)"},          // up to the first NUL
        {"<TargetRef></TargetRef>", "(absent)", "(absent)", "(absent)"},
        {"<TargetRef>a\0b</TargetRef>"s, "(absent)", "a", "(absent)"},
        {"<CmdRef>-1</CmdRef>", "(absent)", "(absent)", "(null)"},      // refused
        {"<CmdRef>x</CmdRef>", "(absent)", "(absent)", "0"},            // atoi gives 0
        {"<CmdRef>99999999999</CmdRef>", "(absent)", "(absent)", "2147483647"},
    };
    for (const auto& c : cases) {
        CSyncMLEmtStatus status;
        ParseInner(status, c.inner);
        EXPECT_EQ(Value(status.m_pCmd.get()), c.cmd) << c.inner;
        EXPECT_EQ(Value(status.m_pTargetRef.get()), c.targetRef) << c.inner;
        EXPECT_EQ(Value(status.m_pCmdRef.get()), c.cmdRef) << c.inner;
    }
}

// Alert holds a single item, so each parsed Item replaces the one before and "second" wins. A Cred
// with only Data, and NoResp, leave both slots null.
TEST(Alert, ParseKeepsOnlyTheLastItem) {
    CSyncMLEmtAlert alert;
    ParseInner(alert,
               "<CmdID>1</CmdID><NoResp></NoResp><Cred><Data>x</Data></Cred><Data>200</Data>"
               "<Item><Target><LocURI>first</LocURI></Target></Item>"
               "<Item><Target><LocURI>second</LocURI></Target></Item>");
    EXPECT_EQ(Value(alert.m_pCmdID.get()), "1");
    EXPECT_EQ(alert.m_pNoResp, nullptr);
    EXPECT_EQ(alert.m_pCred, nullptr);
    EXPECT_EQ(Value(alert.m_pData.get()), "200\0"s);
    ASSERT_NE(alert.GetItem(), nullptr);
    EXPECT_STREQ(alert.GetItem()->m_pTarget->GetLocURI(), "second");
    // Parsing again clears the item, and the refused CmdID 0 leaves an empty leaf.
    ParseInner(alert, "<CmdID>0</CmdID>");
    EXPECT_EQ(alert.GetItem(), nullptr);
    EXPECT_EQ(Value(alert.m_pCmdID.get()), "(null)");
}

// Output order is CmdID, Cred, Data, Item, and inside the item Target, Source, Meta. The Anchor
// value is raw markup and is written as it stands, not escaped.
TEST(Alert, GenerationOrder) {
    CSyncMLEmtAlert alert;
    CSyncMLEmtItem* item = alert.CreateItem();
    item->CreateTarget()->SetLoc("./contacts", nullptr);
    item->CreateSource()->SetLoc("./C", nullptr);
    item->CreateMeta()->AddMetInf("Anchor", "<Last>1</Last><Next>2</Next>");
    alert.SetData(200);
    alert.CreateCred()->SetBasicAuth("eA==");
    alert.CreateNoResp();
    alert.SetCmdID(1);
    EXPECT_EQ(Xml(alert),
              "<Alert><CmdID>1</CmdID><Cred><Meta><Format xmlns=\"syncml:metinf\">b64</Format>"
              "<Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type></Meta><Data>eA==</Data></Cred>"
              "<Data>200</Data><Item><Target><LocURI>./contacts</LocURI></Target><Source><LocURI>./C</LocURI></Source>"
              "<Meta><Anchor xmlns=\"syncml:metinf\"><Last>1</Last><Next>2</Next></Anchor></Meta></Item></Alert>");
}

// In Results, Meta goes after both refs and before the Item, whatever order the children were
// created in.
TEST(Results, MetaAfterTheRefs) {
    CSyncMLEmtResults results;
    results.CreateItem()->CreateSource()->SetLoc("./devinf11", nullptr);
    results.CreateMeta()->AddMetInf("Type", "application/vnd.syncml-devinf+xml");
    results.SetSourceRef("./devinf11");
    results.SetTargetRef("IMEI:1");
    results.SetCmdRef(4);
    results.SetMsgRef(1);
    results.SetCmdID(5);
    EXPECT_EQ(Xml(results),
              "<Results><CmdID>5</CmdID><MsgRef>1</MsgRef><CmdRef>4</CmdRef><TargetRef>IMEI:1</TargetRef>"
              "<SourceRef>./devinf11</SourceRef><Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml</Type></Meta>"
              "<Item><Source><LocURI>./devinf11</LocURI></Source></Item></Results>");
    // An empty TargetRef is refused and the earlier "IMEI:1" stays.
    EXPECT_EQ(results.SetTargetRef(""), nullptr);
    EXPECT_EQ(Value(results.m_pTargetRef.get()), "IMEI:1");
}

TEST(Results, Parse) {
    CSyncMLEmtResults results;
    ParseInner(results,
               "<CmdID>4</CmdID><MsgRef>1</MsgRef><CmdRef>3</CmdRef><TargetRef>t</TargetRef><SourceRef>./devinf11</SourceRef>"
               "<Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml</Type></Meta>"
               "<Item><Source><LocURI>./devinf11</LocURI></Source><Data>DEVICE_INFO</Data></Item>");
    EXPECT_EQ(Value(results.m_pCmdRef.get()), "3");
    EXPECT_EQ(Value(results.m_pSourceRef.get()), "./devinf11");
    EXPECT_STREQ(results.m_pMeta->GetMetInf("Type"), "application/vnd.syncml-devinf+xml");
    // The parsed item Data keeps its counted NUL.
    EXPECT_EQ(Value(results.m_pItem->m_pData.get()), "DEVICE_INFO\0"s);
}

// Get and Put share one base, which holds CmdID, Meta and Item. Each one is generated and then
// parsed back into itself.
TEST(GetPut, GenerationAndParse) {
    CSyncMLEmtGet get;
    CSyncMLEmtPut put;
    CSyncMLEmtGetPut* both[] = {&get, &put};
    const std::string tags[] = {"Get", "Put"};
    for (int i = 0; i < 2; ++i) {
        CSyncMLEmtGetPut& c = *both[i];
        c.CreateItem()->CreateTarget()->SetLoc("./devinf11", nullptr);
        c.CreateMeta()->AddMetInf("Type", "application/vnd.syncml-devinf+xml");
        c.SetCmdID(3);
        const std::string xml = Xml(c);
        EXPECT_EQ(xml, "<" + tags[i] + "><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml</Type></Meta>"
                       "<Item><Target><LocURI>./devinf11</LocURI></Target></Item></" + tags[i] + ">");
        // Parsing the inside back gives the same children.
        const std::string open = "<" + tags[i] + ">";
        // This cuts off the start tag (open.size() bytes) and the end tag, which is one byte
        // longer for its "/". For Get that is 5 + 6 = 11 = 2*5 + 1 bytes.
        ParseInner(c, xml.substr(open.size(), xml.size() - 2 * open.size() - 1));
        EXPECT_EQ(Value(c.m_pCmdID.get()), "3");
        EXPECT_STREQ(c.m_pMeta->GetMetInf("Type"), "application/vnd.syncml-devinf+xml");
        // The parsed LocURI holds a counted NUL, which the loc set by SetLoc did not.
        EXPECT_EQ(Value(c.m_pItem->m_pTarget->m_LocURI), "./devinf11\0"s);
    }
}

}  // namespace
