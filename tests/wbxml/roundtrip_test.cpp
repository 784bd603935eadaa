// Converter tests on whole messages: the captured client message and XML -> WBXML -> XML round trips.
#include <gtest/gtest.h>

#include "wbxml_test_util.h"

namespace syncml::wbxml::test {
namespace {

// The captured client message is decoded and checked by text prefix and by fragments, then by tree
// shape with the raw device information cut out.
TEST(WbxmlFixture, ClientInitDecodesToPutGetAlertFinal) {
    const std::string wbxml = ReadFile(DataPath("client-init-1.2.wbxml"));
    ASSERT_FALSE(wbxml.empty());
    const auto xml = Decode(wbxml, WBXML_LANG_SYNCML11);  // the public id (1.2) wins over the code
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->rfind("<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD>", 0), 0u) << *xml;
    EXPECT_NE(xml->find("<Meta><MaxMsgSize xmlns=\"syncml:metinf\">150000</MaxMsgSize>"
                        "<MaxObjSize xmlns=\"syncml:metinf\">4000000</MaxObjSize></Meta>"),
              std::string::npos);
    EXPECT_NE(xml->find("<Anchor xmlns=\"syncml:metinf\"><Next>"), std::string::npos);
    EXPECT_NE(xml->find("<Final></Final></SyncBody></SyncML>"), std::string::npos);
    EXPECT_EQ(xml->find('\n'), std::string::npos);

    // The device information stays raw WBXML between <Data> and </Data>.
    const std::string devinf = DevInfBytes(*xml);
    // More than four bytes are required, so the four-byte prefix compared below exists.
    ASSERT_GT(devinf.size(), 4u);
    EXPECT_EQ(devinf.substr(0, 4), B({0x02, 0xA4, 0x03, 0x6A}));
    // Cut the raw bytes out (as the reader does) and check the rest of the tree.
    std::string rest = *xml;
    // The raw bytes are swapped for a placeholder because ParseTree should see only text; the
    // placeholder is checked again below as Put's Data.
    rest.replace(rest.find(devinf), devinf.size(), "DEVICE_INFO");
    const auto tree = ParseTree(rest);
    ASSERT_TRUE(tree) << rest;
    ASSERT_EQ(tree->name, "SyncML");
    // Two children: SyncHdr first and SyncBody second.
    ASSERT_EQ(tree->children.size(), 2u);
    const Node& body = tree->children[1];
    ASSERT_EQ(body.name, "SyncBody");
    ASSERT_EQ(body.children.size(), 4u) << Dump(body);
    EXPECT_EQ(body.children[0].name, "Put");
    EXPECT_EQ(body.children[1].name, "Get");
    EXPECT_EQ(body.children[2].name, "Alert");
    // Final has to be empty, with no text and no children.
    EXPECT_EQ(body.children[3], (Node{"Final", "", {}}));
    EXPECT_EQ(Find(body.children[2], "Data")->text, "201");
    EXPECT_EQ(Find(*Find(body.children[2], "Source"), "LocURI")->text, "./addressbook");
    EXPECT_EQ(Find(body.children[1], "LocURI")->text, "./devinf12");
    EXPECT_EQ(Find(body.children[0], "Data")->text, "DEVICE_INFO");
    // This is the text of the second child of Cred, taken by position.
    EXPECT_EQ(Find(*tree, "Cred")->children[1].text, "+X4fTWBH+1HiD+1c9CFkrQ==");

    // The embedded document decodes on its own as DevInf 1.2 (MaxSize-era names, Property).
    const auto inner = Decode(devinf, WBXML_LANG_DEVINF12);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->rfind("<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.2</VerDTD><Man>Patrick Ohly</Man>", 0), 0u);
    EXPECT_NE(inner->find("<UTC></UTC><SupportNumberOfChanges></SupportNumberOfChanges>"), std::string::npos);
    const auto innerTree = ParseTree(*inner);
    ASSERT_TRUE(innerTree);
    EXPECT_EQ(Find(*innerTree, "DataStore")->children[0].text, "./addressbook");
    EXPECT_NE(Find(*innerTree, "Property"), nullptr);
}

// For both table settings: the device information is made inline, encoded and decoded, and inlined
// again to compare. Without a table, the re-encoding also has to match the captured bytes.
TEST(WbxmlFixture, ClientInitReencodesToTheSameTree) {
    const auto xml = Decode(ReadFile(DataPath("client-init-1.2.wbxml")));
    ASSERT_TRUE(xml);
    // The device information inline, as an agent sends its own.
    const std::string inline_ = WithDevInfDecoded(*xml);
    for (bool table : {false, true}) {
        const auto again = Encode(inline_, table);
        ASSERT_TRUE(again) << "table " << table;
        const auto back = Decode(*again);
        ASSERT_TRUE(back);
        EXPECT_EQ(WithDevInfDecoded(*back), inline_) << "table " << table;
        if (!table) {
            EXPECT_EQ(*back, *xml);  // the capture used no string table either
            EXPECT_EQ(Hex(*again), Hex(ReadFile(DataPath("client-init-1.2.wbxml"))));
        }
    }
}

// Messages as the document model writes them: compact, declaration and DOCTYPE first, every
// meta entry with its own namespace attribute, item data in CDATA.
const char* const kModelMessages[] = {
    "<?xml version=\"1.0\"?><!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" "
    "\"http://www.syncml.org/docs/syncml_represent_v11_20020213.dtd\">"
    "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto>"
    "<SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>IMEI:3504</LocURI></Target>"
    "<Source><LocURI>PC Suite</LocURI></Source><Meta><MaxMsgSize xmlns=\"syncml:metinf\">4096</MaxMsgSize>"
    "</Meta></SyncHdr><SyncBody><Alert><CmdID>1</CmdID><Data>206</Data><Item><Target><LocURI>Contacts"
    "</LocURI></Target><Source><LocURI>./C</LocURI></Source><Meta><Anchor xmlns=\"syncml:metinf\">"
    "<Last>20070101T000000Z</Last><Next>20070102T000000Z</Next></Anchor></Meta></Item></Alert>"
    "<Final></Final></SyncBody></SyncML>",

    "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto>"
    "<SessionID>7</SessionID><MsgID>3</MsgID><Target><LocURI>phone</LocURI></Target><Source><LocURI>pc"
    "</LocURI></Source></SyncHdr><SyncBody><Status><CmdID>1</CmdID><MsgRef>2</MsgRef><CmdRef>0</CmdRef>"
    "<Cmd>SyncHdr</Cmd><TargetRef>pc</TargetRef><SourceRef>phone</SourceRef><Data>200</Data></Status>"
    "<Sync><CmdID>2</CmdID><Target><LocURI>./C</LocURI></Target><Source><LocURI>Contacts</LocURI></Source>"
    "<Meta><Mem xmlns=\"syncml:metinf\"><FreeMem>1000</FreeMem><FreeID>20</FreeID></Mem></Meta>"
    "<NumberOfChanges>2</NumberOfChanges>"
    "<Add><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta><Item><Source>"
    "<LocURI>11</LocURI></Source><Data><![CDATA[BEGIN:VCARD\r\nN:A;B\r\nEND:VCARD\r\n]]></Data></Item>"
    "</Add><Replace><CmdID>4</CmdID><Item><Target><LocURI>5</LocURI></Target><Data><![CDATA[<x>&amp;\x01"
    "]]></Data><MoreData></MoreData></Item></Replace><Delete><CmdID>5</CmdID><Item><Target><LocURI>6"
    "</LocURI></Target></Item></Delete></Sync><Map><CmdID>6</CmdID><Target><LocURI>a</LocURI></Target>"
    "<Source><LocURI>b</LocURI></Source><MapItem><Target><LocURI>1</LocURI></Target><Source><LocURI>2"
    "</LocURI></Source></MapItem></Map><Final></Final></SyncBody></SyncML>",
};

// Per message and table setting, the source tree is expected to match the decoded tree, and the
// decoded text must re-encode to identical bytes.
TEST(WbxmlRoundTrip, ModelMessagesKeepStructureAndBytes) {
    for (const char* m : kModelMessages) {
        std::string message(m);
        if (message.find("CDATA[<x>") != std::string::npos) {
            // The literal cannot hold a zero byte, because the char array ends at the first one,
            // so it is added after the std::string is built.
            message.insert(message.find("\x01"), 1, '\0');  // a zero byte inside CDATA
        }
        const auto tree = ParseTree(message);
        ASSERT_TRUE(tree) << message;
        for (bool table : {false, true}) {
            const auto wbxml = Encode(message, table);
            ASSERT_TRUE(wbxml) << message;
            const auto xml = Decode(*wbxml, WBXML_LANG_SYNCML11);
            ASSERT_TRUE(xml);
            const auto back = ParseTree(*xml);
            ASSERT_TRUE(back) << *xml;
            EXPECT_EQ(*back, *tree) << Dump(*back) << "\n---\n" << Dump(*tree);
            // And once more: the decoded text encodes to the same bytes.
            EXPECT_EQ(Encode(*xml, table), wbxml);
        }
    }
}

// Opaque item data holding "]]>" decodes to split CDATA sections, which encode back to the one
// opaque with the same bytes.
TEST(WbxmlRoundTrip, OpaqueHoldingTheCDataCloseReencodesToTheSameBytes) {
    // The cases are "]]>" alone, with text around it, twice in a row, after an extra bracket, next
    // to markup, an entity and non-ASCII bytes, before a zero byte, and in a 601-byte run that
    // needs a two-byte length.
    const std::string datas[] = {
        "]]>", "a]]>b", "]]>]]>", "]]]>>", "x]]><y>&amp;\xC3\xA9]]>", std::string("]]>\0]]", 6),
        std::string(300, ']') + ">" + std::string(300, '>'),
    };
    // These fixed bytes end just before the opaque's length. The length and data follow, then four
    // closing bytes.
    const std::string head = B({0x02, 0xA4, 0x01, 0x6A, 0x00, 0x6D, 0x6B, 0x54, 0x4F, 0xC3});
    for (const std::string& data : datas) {
        std::string length;
        // Seven bits go into each byte, most significant first, with the high bit on every byte
        // but the last. For 601: 601 & 0x7F = 89 gives 0x59, then 4 | 0x80 gives 0x84, so the
        // length is 0x84 0x59. For 3 it is the single byte 0x03.
        for (uint32_t n = static_cast<uint32_t>(data.size()); n > 0; n >>= 7) {
            length.insert(length.begin(), static_cast<char>((n & 0x7F) | (length.empty() ? 0 : 0x80)));
        }
        const std::string wbxml = head + length + data + B({0x01, 0x01, 0x01, 0x01});
        const auto xml = Decode(wbxml, WBXML_LANG_SYNCML12);
        ASSERT_TRUE(xml) << data;
        std::string split = data;
        // The replacement is 15 bytes and holds "]]>" itself, so the search restarts past it. For
        // example, "]]]>>" becomes "]" + "]]]]><![CDATA[>" + ">".
        for (size_t at = split.find("]]>"); at != std::string::npos; at = split.find("]]>", at + 15)) {
            split.replace(at, 3, "]]]]><![CDATA[>");
        }
        EXPECT_NE(xml->find("<Data><![CDATA[" + split + "]]></Data>"), std::string::npos) << *xml;
        // The split CDATA sections must merge back into one opaque, with or without a string
        // table.
        for (bool table : {false, true}) EXPECT_EQ(Encode(*xml, table), wbxml) << *xml;
    }
}

// The same DevInf element is put under Results with three source URIs: the two devinf URIs keep it
// as raw WBXML, and any other URI turns it into CDATA.
TEST(WbxmlRoundTrip, DevInfItemStaysRawOtherItemsBecomeCData) {
    const std::string devinf =
        "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD><Man>M</Man><SupportLargeObjs></SupportLargeObjs>"
        "<DataStore><SourceRef>./C</SourceRef><DSMem><MaxMem>10</MaxMem></DSMem></DataStore>"
        "<CTCap><CTType>text/x-vcard</CTType><PropName>N</PropName><Size>20</Size></CTCap></DevInf>";
    for (const char* uri : {"./devinf11", "./devinf12", "./other"}) {
        const std::string message =
            "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD></SyncHdr><SyncBody><Results>"
            "<CmdID>2</CmdID><Item><Source><LocURI>" + std::string(uri) + "</LocURI></Source><Data>" + devinf +
            "</Data></Item></Results></SyncBody></SyncML>";
        const auto wbxml = Encode(message);
        ASSERT_TRUE(wbxml) << uri;
        const auto xml = Decode(*wbxml);
        ASSERT_TRUE(xml) << uri;
        const size_t open = xml->find("<Data>");
        ASSERT_NE(open, std::string::npos);
        // Everything between the first "<Data>" (6 bytes) and the last "</Data>" is taken, so
        // nested raw bytes stay whole.
        const std::string inner = xml->substr(open + 6, xml->rfind("</Data>") - open - 6);
        if (std::string(uri) == "./other") {
            ASSERT_EQ(inner.rfind("<![CDATA[", 0), 0u) << *xml;
            continue;
        }
        // Raw: a DevInf 1.1 document (its VerDTD), with its 1.1 token for Size.
        ASSERT_EQ(inner.substr(0, 4), B({0x02, 0x9F, 0x54, 0x6A})) << Hex(inner);
        const auto decoded = Decode(inner, WBXML_LANG_DEVINF12);
        ASSERT_TRUE(decoded);
        // Although the 1.2 code is passed, decoding reproduces the 1.1 source text exactly.
        EXPECT_EQ(*decoded, devinf);
    }
}

// The indent option is three spaces a level. Last sits at depth 6 (SyncML, SyncBody, Alert, Item,
// Meta, Anchor, Last), so it gets 18 spaces, and Final at depth 2 gets 6.
TEST(WbxmlRoundTrip, IndentedOutputHasTheSameTree) {
    const auto wbxml = Encode(kModelMessages[0]);
    ASSERT_TRUE(wbxml);
    const auto xml = Decode(*wbxml, WBXML_LANG_SYNCML11, WBXML_GEN_INDENT, 3);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<SyncML xmlns=\"syncml:SYNCML1.1\">\n   <SyncHdr>\n      <VerDTD>1.1</VerDTD>\n"),
              std::string::npos) << *xml;
    EXPECT_NE(xml->find("\n                  <Last>20070101T000000Z</Last>\n"), std::string::npos) << *xml;
    EXPECT_NE(xml->find("\n      <Final></Final>\n   </SyncBody>\n</SyncML>"), std::string::npos) << *xml;
    // ParseTree is expected to give the same tree for the indented and the compact text.
    EXPECT_EQ(ParseTree(*xml), ParseTree(kModelMessages[0]));
}

}  // namespace
}  // namespace syncml::wbxml::test
