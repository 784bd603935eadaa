// Where a message stops being a SyncML message: the fault and its byte offset.
#include <gtest/gtest.h>

#include <string>

#include "model/document_fault.h"

namespace {

using syncml::model::FindDocumentFault;

TEST(DocumentFault, NamesTheFirstFaultAndWhereItIs) {
    const std::string header = "<SyncHdr><VerDTD>1.2</VerDTD><MsgID>1</MsgID></SyncHdr>";
    struct Case {
        const char* what;
        std::string text;
        const char* detail;  // a part of the detail; "" for a sound message
        const char* at;      // the text at the offset of the fault
    } cases[] = {
        {"sound, loosely written",
         "<?xml version='1.0'?>\n<!-- c --><SyncML xmlns='SYNCML:SYNCML1.2'>" + header +
             "<SyncBody><Alert><CmdID>1</CmdID></Alert><Final/></SyncBody></SyncML>",
         "", ""},
        {"empty", "", "no element", ""},
        {"text only", "hello", "no element", "hello"},
        {"another root", "  <Html><Body/></Html>", "the root is not SyncML", "<Html>"},
        {"root not closed", "<SyncML>" + header, "the root element is not closed", "<SyncML>"},
        {"cut inside the body", "<SyncML>" + header + "<SyncBody><Alert><CmdID>1</CmdID>", "an element not closed: <SyncBody",
         "<SyncBody>"},
        {"no body", "<SyncML>" + header + "</SyncML>", "no SyncBody", "<SyncML>"},
        {"no header", "<SyncML><SyncBody/></SyncML>", "no SyncHdr", "<SyncML>"},
        {"command not closed", "<SyncML>" + header + "<SyncBody><Status><CmdID>1</CmdID><Alert><CmdID>2</CmdID></Status>"
                               "</SyncBody></SyncML>",
         "an element not closed: <Alert", "<Alert>"},
        {"item data not closed", "<SyncML>" + header + "<SyncBody><Sync><Add><Item><Data>abc</Item></Add></Sync></SyncBody></SyncML>",
         "an element not closed: <Data", "<Data>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const syncml::Error fault = FindDocumentFault(c.text);
        if (*c.detail == 0) {
            EXPECT_TRUE(fault.ok()) << fault.Text();
            continue;
        }
        ASSERT_FALSE(fault.ok());
        EXPECT_EQ(fault.code, syncml::ErrorCode::kNotSyncML);
        EXPECT_NE(fault.detail.find(c.detail), std::string::npos) << fault.Text();
        EXPECT_EQ(fault.offset, *c.at == 0 ? 0 : c.text.find(c.at)) << fault.Text();
    }
}

// Markup that does not end, and a reference that names no character, make the text malformed:
// the fault says which, at the offset where it starts. An end tag inside a section, comment or
// processing instruction is no end tag.
TEST(DocumentFault, MalformedMarkupAndReferences) {
    const std::string head = "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr><SyncBody><Sync><Add><Item><Data>";
    const std::string tail = "</Data></Item></Add></Sync></SyncBody></SyncML>";
    struct Case {
        std::string data;
        const char* detail;  // "" for sound data
        const char* at;
    } cases[] = {
        {"<![CDATA[x</Data></Item></Add><Delete>]]>", "", ""},
        {"x<!-- </Data> -->y<?pi </Item>?>", "", ""},
        {"Tom &amp; Jerry &#233; & more", "", ""},
        {"<![CDATA[x</Data></Item>", "a CDATA section not closed", "<![CDATA[x"},
        {"<!-- x</Data></Item>", "a comment not closed", "<!-- x"},
        {"<?pi x</Data></Item>", "a processing instruction not closed", "<?pi"},
        {"x &bogus; y", "an unknown reference &bogus;", "&bogus;"},
        {"x &#xD800; y", "an unknown reference &#xD800;", "&#xD800;"},
    };
    for (const Case& c : cases) {
        const std::string text = head + c.data + tail;
        const syncml::Error fault = FindDocumentFault(text);
        if (*c.detail == 0) {
            EXPECT_TRUE(fault.ok()) << c.data << ": " << fault.Text();
            continue;
        }
        EXPECT_EQ(fault.code, syncml::ErrorCode::kMalformed) << c.data;
        EXPECT_NE(fault.detail.find(c.detail), std::string::npos) << fault.Text();
        EXPECT_EQ(fault.offset, text.find(c.at)) << fault.Text();
    }
}

// Nesting far beyond a message's is refused, at the element past the bound: no
// recursion as deep as the input on hostile text (100,000 levels would overflow
// the stack).
TEST(DocumentFault, DeepNestingIsBounded) {
    std::string deep = "<SyncML><SyncHdr/><SyncBody>";
    constexpr int kLevels = 100000;
    for (int i = 0; i < kLevels; ++i) deep += "<e" + std::to_string(i) + ">";
    for (int i = kLevels - 1; i >= 0; --i) deep += "</e" + std::to_string(i) + ">";
    deep += "</SyncBody></SyncML>";
    const syncml::Error fault = FindDocumentFault(deep);
    EXPECT_EQ(fault.code, syncml::ErrorCode::kTooDeep) << fault.Text();
    // Inside the root, SyncBody and e0 ... e126 fill the bound: e127 is one too many.
    EXPECT_EQ(fault.offset, deep.find("<e127>")) << fault.Text();
}

}  // namespace
