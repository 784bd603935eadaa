// Bad input: truncated, unbalanced, nested, zero-filled and very long texts parse (or fail)
// cleanly, in time linear in their size, and generate back.
#include <gtest/gtest.h>

#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::Xml;

const std::string kMessage =
    "<?xml version=\"1.0\"?><SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD>"
    "<VerProto>SyncML/1.2</VerProto><SessionID>5</SessionID><MsgID>3</MsgID>"
    "<Target><LocURI>PC</LocURI></Target><Source><LocURI>IMEI:1</LocURI><LocName>x</LocName></Source>"
    "<Cred><Meta><Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type></Meta><Data>eDp5</Data></Cred>"
    "<Meta><MaxMsgSize xmlns=\"syncml:metinf\">8000</MaxMsgSize></Meta></SyncHdr><SyncBody>"
    "<Status><CmdID>1</CmdID><MsgRef>2</MsgRef><CmdRef>5</CmdRef><Cmd>Add</Cmd><SourceRef>pc-1</SourceRef>"
    "<Data>201</Data></Status><Alert><CmdID>2</CmdID><Data>222</Data><Item><Target><LocURI>PC</LocURI></Target></Item></Alert>"
    "<Sync><CmdID>3</CmdID><Target><LocURI>./c</LocURI></Target><NumberOfChanges>2</NumberOfChanges>"
    "<Add><CmdID>4</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
    "<Item><Source><LocURI>9</LocURI></Source><Data><![CDATA[BEGIN:VCARD\r\nEND:VCARD]]></Data><MoreData/></Item></Add>"
    "<Delete><CmdID>5</CmdID><Item><Target><LocURI>7</LocURI></Target></Item></Delete></Sync>"
    "<Map><CmdID>6</CmdID><MapItem><Target><LocURI>a</LocURI></Target><Source><LocURI>1</LocURI></Source></MapItem></Map>"
    "<Results><CmdID>7</CmdID><Meta><Anchor xmlns=\"syncml:metinf\"><Last>1</Last></Anchor></Meta></Results>"
    "<Get><CmdID>8</CmdID></Get><Put><CmdID>9</CmdID></Put><Final/></SyncBody></SyncML>";

// Parses text from an exactly sized heap copy (so that reading past it is caught by the
// address sanitizer) and generates the result.
std::string ParseAndGenerate(const std::string& text) {
    auto copy = std::make_unique<unsigned char[]>(text.size());
    std::copy(text.begin(), text.end(), copy.get());
    CSyncMLEmtSyncML root;
    EXPECT_TRUE(root.Parse(copy.get(), static_cast<int>(text.size())));
    int n = 0;
    const char* xml = root.MakeXML(n);
    EXPECT_NE(xml, nullptr);
    return xml ? std::string(xml, n - 1) : "";
}

TEST(BadInput, EveryTruncationOfAMessage) {
    for (std::size_t len = 1; len <= kMessage.size(); ++len) {
        ParseAndGenerate(kMessage.substr(0, len));
    }
    // The whole message reads completely.
    const std::string xml = ParseAndGenerate(kMessage);
    EXPECT_NE(xml.find("<Final></Final>"), std::string::npos);
    EXPECT_NE(xml.find("<Data>BEGIN:VCARD\r\nEND:VCARD\0</Data><MoreData></MoreData>"s), std::string::npos);
}

TEST(BadInput, EveryByteReplaced) {
    // Each byte in turn replaced by a zero byte, by '<' and by '>'.
    for (char replacement : {'\0', '<', '>'}) {
        for (std::size_t i = 0; i < kMessage.size(); ++i) {
            std::string broken = kMessage;
            broken[i] = replacement;
            ParseAndGenerate(broken);
        }
    }
}

TEST(BadInput, DeepNestingDoesNotRecurse) {
    // Nesting beyond the reader's bound makes the body unreadable; it is refused without
    // descending into it.
    const int depth = 200000;
    std::string text = "<SyncML><SyncBody>";
    for (int i = 0; i < depth; ++i) text += "<Sync><Add><Item><Meta>";
    for (int i = 0; i < depth; ++i) text += "</Meta></Item></Add></Sync>";
    text += "</SyncBody></SyncML>";
    const std::string xml = ParseAndGenerate(text);
    EXPECT_EQ(xml, "<SyncML></SyncML>");
}

TEST(BadInput, UnbalancedAndStrayMarkup) {
    const std::string texts[] = {
        "<", ">", "<>", "</>", "<<<<", ">>>>", "<SyncML>", "</SyncML>", "<SyncML></SyncML>",
        "<SyncML><SyncBody></SyncML></SyncBody>", "<SyncML><SyncBody><Status></SyncBody></SyncML>",
        "<SyncML><SyncHdr><Target><LocURI></Target></SyncHdr></SyncML>",
        "<SyncML><SyncBody><Alert><Data>222</Alert></Data></SyncBody></SyncML>",
        "<SyncML><SyncBody><Sync><Add><Item><Data><![CDATA[</Data></Item></Add></Sync></SyncBody></SyncML>",
        "<SyncML><SyncBody><Sync><Add><Item><Data>]]><![C</Data></Item></Add></Sync></SyncBody></SyncML>",
        "<SyncML><SyncBody><Results><Meta><Anchor xmlns=\"syncml:metinf\"><Last></Anchor></Meta></Results></SyncBody></SyncML>",
        "\0\0\0\0"s, std::string(1000, '<'), std::string(1000, '>'),
    };
    for (const auto& text : texts) ParseAndGenerate(text);
}

TEST(BadInput, ManyChildrenParseInLinearTime) {
    // One pass per parent: 200000 commands would take hours if each child rescanned the body.
    const int count = 200000;
    std::string text = "<SyncML><SyncBody>";
    for (int i = 0; i < count; ++i) text += "<Status><CmdID>1</CmdID></Status>";
    text += "</SyncBody></SyncML>";
    auto copy = reinterpret_cast<const unsigned char*>(text.data());
    CSyncMLEmtSyncML root;
    ASSERT_TRUE(root.Parse(copy, static_cast<int>(text.size())));
    EXPECT_EQ(root.GetSyncBody()->GetCmdCount(), count);
}

TEST(BadInput, LongTagTextIsNotQuadratic) {
    // A start tag of a million bytes whose end tag is missing ends the scan after one search.
    std::string text = "<SyncML><SyncBody><" + std::string(1 << 20, 'a') + "></SyncBody></SyncML>";
    ParseAndGenerate(text);
    text = "<SyncML><SyncBody>" + std::string(1 << 20, 'a') + "<Status></Status></SyncBody></SyncML>";
    EXPECT_NE(ParseAndGenerate(text).find("<Status></Status>"), std::string::npos);
}

TEST(BadInput, MetaLookupsOnBrokenValues) {
    const std::string values[] = {"<Last>", "<Last>1</Last", "<Last/>", "<Final/><Last>1</Last>", "<<<", "<Last>\0</Last>"s};
    for (const auto& value : values) {
        CSyncMLEmtMeta meta;
        meta.AddMetInf("Anchor", value.c_str());
        meta.GetAnchorLast();
        meta.GetAnchorNext();
    }
}

}  // namespace
