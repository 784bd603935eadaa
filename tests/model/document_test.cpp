// Tests of the document root, the header and the body.
#include <gtest/gtest.h>

#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::ParseInner;
using syncml::test::Value;
using syncml::test::Xml;

// The string's bytes go in with their exact length as an int; no terminating NUL is counted.
bool ParseRoot(CSyncMLEmtSyncML& root, const std::string& text) {
    return root.Parse(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// A minimal header and a body holding only Final, reused across the root cases.
const std::string kHdr = "<SyncHdr><VerDTD>1.1</VerDTD><MsgID>1</MsgID></SyncHdr>";
const std::string kBody = "<SyncBody><Final/></SyncBody>";

// For each text, Parse must succeed, and the header and body flags show what it recognised. A
// declaration, DOCTYPE, CRLF, namespace or attribute spacing around the root does not change the
// result.
TEST(SyncML, ParseRecognisesTheRoot) {
    struct Case {
        std::string text;
        bool header;
        bool body;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><SyncML xmlns=\"syncml:SYNCML1.2\">" + kHdr + kBody + "</SyncML>", true, true},
        {"<?xml version=\"1.0\"?>\r\n<!DOCTYPE SyncML>\r\n<SyncML xmlns=\"syncml:SYNCML1.1\">\r\n" + kHdr + "\r\n" + kBody +
             "\r\n</SyncML>\r\n",
         true, true},
        {"<SyncML>" + kHdr + kBody + "</SyncML>", true, true},
        {"<SyncML>" + kBody + "</SyncML>", false, true},
        // Any namespace, any quoting, any spacing of the root's start tag.
        {"<SyncML xmlns='syncml:SYNCML1.1'>" + kHdr + kBody + "</SyncML>", true, true},
        {"<SyncML xmlns=\"SYNCML:SYNCML1.0\">" + kHdr + kBody + "</SyncML>", true, true},
        {"<SyncML  xmlns=\"syncml:SYNCML1.1\">" + kHdr + kBody + "</SyncML >", true, true},
        {"<SyncML\n\txmlns='syncml:SYNCML1.2'\n>" + kHdr + kBody + "</SyncML>", true, true},
        {"<?xml version='1.0' encoding='UTF-8'?>\n<!DOCTYPE SyncML PUBLIC '-//SYNCML//DTD SyncML 1.1//EN' "
         "'http://www.syncml.org/docs/syncml_represent_v11_20020213.dtd'>\n<SyncML>" + kHdr + kBody + "</SyncML>",
         true, true},
        {"<!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.2//EN\" \"http://www.openmobilealliance.org/tech/DTD/"
         "OMA-TS-SyncML_RepPro_DTD-V1_2.dtd\">\r\n<SyncML xmlns=\"SYNCML:SYNCML1.2\">\r\n" + kHdr + "\r\n  " + kBody +
         "\r\n</SyncML>\r\n",
         true, true},
        {"<SyncMLX>" + kHdr + kBody + "</SyncMLX>", false, false},  // another element, not the root
        // Without the root tags the whole text is scanned.
        {kHdr + kBody, true, true},
        {"<?xml version=\"1.0\"?>" + kHdr, true, false},  // the declaration is skipped
        {"<SyncML>" + kHdr + kBody, false, false},        // no end tag: whole text, declaration-free start
        {"garbage", false, false},
    };
    for (const auto& c : cases) {
        CSyncMLEmtSyncML root;
        // Parse returns true for every case here, even "garbage", so success alone does not show
        // that a root was found.
        EXPECT_TRUE(ParseRoot(root, c.text)) << c.text;
        EXPECT_EQ(root.GetSyncHdr() != nullptr, c.header) << c.text;
        EXPECT_EQ(root.GetSyncBody() != nullptr, c.body) << c.text;
    }
}

// Parse returns false only for a null pointer or a zero length.
TEST(SyncML, ParseFailsOnlyWithoutInput) {
    CSyncMLEmtSyncML root;
    EXPECT_FALSE(root.Parse(nullptr, 5));
    EXPECT_FALSE(root.Parse(reinterpret_cast<const unsigned char*>("x"), 0));
}

// A parse discards everything held before. Namespace and declarations are dropped even though the
// text carries them, the old body is removed, and the old header is replaced.
TEST(SyncML, ParseDropsNamespaceDeclarationsAndOldChildren) {
    CSyncMLEmtSyncML root;
    root.SetNamespace("syncml:SYNCML1.1");
    root.AddDeclaration("<?xml version=\"1.0\"?>");
    root.CreateSyncHdr()->SetVerDTD("1.2");
    root.CreateSyncBody()->m_bFinal = true;
    ASSERT_TRUE(ParseRoot(root, "<?xml version=\"1.0\"?><SyncML xmlns=\"syncml:SYNCML1.2\">" + kHdr + "</SyncML>"));
    ASSERT_NE(root.GetSyncHdr(), nullptr);
    // "1.1" comes from kHdr. Neither the "1.2" set earlier nor the SYNCML1.2 namespace affects it.
    EXPECT_STREQ(root.GetSyncHdr()->GetVerDTD(), "1.1");
    EXPECT_EQ(root.GetSyncBody(), nullptr);
    EXPECT_EQ(Xml(root), "<SyncML><SyncHdr><VerDTD>1.1</VerDTD><MsgID>1</MsgID></SyncHdr></SyncML>");
}

// When two headers appear, the second replaces the first.
TEST(SyncML, LaterHeaderReplacesEarlier) {
    CSyncMLEmtSyncML root;
    ASSERT_TRUE(ParseRoot(root, "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr><SyncHdr><MsgID>2</MsgID></SyncHdr></SyncML>"));
    EXPECT_STREQ(root.GetSyncHdr()->GetMsgID(), "2");
}

// AddDeclaration returns the running count. Null and empty text add nothing, so the count goes 0,
// 1, 1, 2. SetNamespace refuses empty or null text, and a later call replaces the earlier value.
TEST(SyncML, Generation) {
    CSyncMLEmtSyncML root;
    EXPECT_EQ(Xml(root), "<SyncML></SyncML>");
    EXPECT_FALSE(root.SetNamespace(""));
    EXPECT_FALSE(root.SetNamespace(nullptr));
    EXPECT_EQ(root.AddDeclaration(nullptr), 0);
    EXPECT_EQ(root.AddDeclaration("<?xml version=\"1.0\"?>"), 1);
    EXPECT_EQ(root.AddDeclaration(""), 1);
    EXPECT_EQ(root.AddDeclaration("<!DOCTYPE SyncML>"), 2);
    EXPECT_TRUE(root.SetNamespace("syncml:SYNCML1.2"));
    EXPECT_TRUE(root.SetNamespace("syncml:SYNCML1.1"));
    root.CreateSyncBody()->m_bFinal = true;
    root.CreateSyncHdr()->SetVerDTD("1.1");
    int n = 0;
    // MakeXML reports the length in n, and that length counts the terminating NUL: expected.size()
    // + 1. The comparison therefore takes n - 1 bytes.
    const char* xml = root.MakeXML(n);
    ASSERT_NE(xml, nullptr);
    const std::string expected =
        "<?xml version=\"1.0\"?><!DOCTYPE SyncML><SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD></SyncHdr>"
        "<SyncBody><Final></Final></SyncBody></SyncML>";
    // Declarations come before the root in the order added, and the body is printed after the
    // header even though it was created first.
    EXPECT_EQ(std::string(xml, n - 1), expected);
    EXPECT_EQ(n, static_cast<int>(expected.size()) + 1);
    // Both calls return the same pointer.
    EXPECT_EQ(root.GetValue(n), root.MakeXML(n));  // GetValue generates too
}

// Output order is VerDTD, VerProto, SessionID, MsgID, Target, Source, Cred, Meta. The empty NoResp
// and RespURI print nothing, the empty Cred still prints, and MsgID 0 is accepted.
TEST(SyncHdr, GenerationOrderAndEmptySlots) {
    CSyncMLEmtSyncHdr hdr;
    hdr.CreateMeta()->AddMetInf("MaxMsgSize", "10000");
    hdr.CreateCred();
    hdr.CreateNoResp();
    hdr.CreateRespURI();
    hdr.CreateSource()->SetLoc("http://pc", nullptr);
    hdr.CreateTarget()->SetLoc("IMEI:1", "Phone");
    hdr.SetMsgID(0);
    hdr.SetSessionID("7");
    hdr.SetVerProto("SyncML/1.1");
    hdr.SetVerDTD("1.1");
    EXPECT_EQ(Xml(hdr),
              "<SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>7</SessionID><MsgID>0</MsgID>"
              "<Target><LocURI>IMEI:1</LocURI><LocName>Phone</LocName></Target><Source><LocURI>http://pc</LocURI></Source>"
              "<Cred><Meta></Meta><Data></Data></Cred><Meta><MaxMsgSize xmlns=\"syncml:metinf\">10000</MaxMsgSize></Meta></SyncHdr>");
}

TEST(SyncHdr, Setters) {
    CSyncMLEmtSyncHdr hdr;
    EXPECT_EQ(hdr.GetVerDTD(), nullptr);
    hdr.SetVerDTD("1.2");
    // Empty or null text is refused and leaves "1.2" unchanged.
    EXPECT_EQ(hdr.SetVerDTD(""), nullptr);
    EXPECT_EQ(hdr.SetVerDTD(nullptr), nullptr);
    EXPECT_STREQ(hdr.GetVerDTD(), "1.2");
    EXPECT_NE(hdr.SetMsgID(0), nullptr);
    EXPECT_STREQ(hdr.GetMsgID(), "0");
    // -1 is refused and leaves an empty leaf. GetMsgID reports it as nullptr and generation omits
    // it.
    EXPECT_EQ(hdr.SetMsgID(-1), nullptr);
    EXPECT_EQ(hdr.GetMsgID(), nullptr);  // the empty leaf reads as absent
    EXPECT_EQ(Xml(hdr), "<SyncHdr><VerDTD>1.2</VerDTD></SyncHdr>");
}

TEST(SyncHdr, Parse) {
    CSyncMLEmtSyncHdr hdr;
    // This Meta is dropped by the parse because the text holds no Meta.
    hdr.CreateMeta();
    ParseInner(hdr,
               "\r\n<VerDTD>1.1</VerDTD>\r\n<VerProto>SyncML/1.1</VerProto><SessionID>1\0x</SessionID><MsgID>12</MsgID>"s
               "<Target><LocURI>http://www.syncml.org/sync-server</LocURI></Target>"
               "<Source><LocURI>IMEI:493005100592800</LocURI><LocName>Bruce</LocName></Source>"
               "<RespURI>http://x</RespURI><NoResp></NoResp>"
               "<Cred><Meta><Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type></Meta><Data>QnJ1Y2U6T2hCZWhhdmU=</Data></Cred>");
    EXPECT_EQ(Value(hdr.m_pVerDTD.get()), "1.1");  // text setters: no counted NUL
    EXPECT_STREQ(hdr.GetVerProto(), "SyncML/1.1");
    // The SessionID text is read only up to the embedded NUL.
    EXPECT_EQ(Value(hdr.m_pSessionID.get()), "1");
    EXPECT_STREQ(hdr.GetMsgID(), "12");
    EXPECT_STREQ(hdr.GetTarget()->GetLocURI(), "http://www.syncml.org/sync-server");
    EXPECT_STREQ(hdr.GetSource()->GetLocName(), "Bruce");
    EXPECT_EQ(hdr.m_pRespURI, nullptr);
    EXPECT_EQ(hdr.m_pNoResp, nullptr);
    EXPECT_EQ(hdr.GetMeta(), nullptr);
    EXPECT_STREQ(hdr.GetCred()->m_Meta.GetMetInf("Type"), "syncml:auth-basic");
}

// Final is seen as a pair, as self-closing with or without a space, and before or after the
// commands, with whitespace or comments around it. NextMsgAlert is set by an Alert whose Data
// reads as 222, even with a leading space, but not by a Status with 222.
TEST(SyncBody, FinalAndNextMessageFlags) {
    struct Case {
        std::string inner;
        bool final;
        bool nextMsg;
        int commands;
    };
    const Case cases[] = {
        {"<Status><CmdID>1</CmdID></Status><Final></Final>", true, false, 1},
        {"<Final/><Status><CmdID>1</CmdID></Status>", true, false, 1},
        {"<Status><CmdID>1</CmdID></Status><Final />", true, false, 1},
        {"\n  <Status>\n    <CmdID>1</CmdID>\n  </Status>\n  <!-- done -->\n  <Final/>\n", true, false, 1},
        {"<Status><CmdID>1</CmdID></Status><Final/>", true, false, 1},
        {"<Alert><CmdID>2</CmdID><Data>222</Data></Alert>", false, true, 1},
        {"<Alert><CmdID>2</CmdID><Data>200</Data></Alert>", false, false, 1},
        {"<Alert><CmdID>2</CmdID></Alert><Alert><Data> 222</Data></Alert>", false, true, 2},
        {"<Status><Data>222</Data></Status>", false, false, 1},
        {"<Add><CmdID>1</CmdID></Add><Replace></Replace><Delete></Delete><Copy></Copy><Atomic></Atomic>"
         "<Sequence></Sequence><Exec></Exec><Search></Search>",
         false, false, 0},
    };
    for (const auto& c : cases) {
        CSyncMLEmtSyncBody body;
        ParseInner(body, c.inner);
        EXPECT_EQ(body.m_bFinal, c.final) << c.inner;
        EXPECT_EQ(body.m_bNextMsgAlert, c.nextMsg) << c.inner;
        EXPECT_EQ(body.GetCmdCount(), c.commands) << c.inner;
    }
}

TEST(SyncBody, CommandsInDocumentOrder) {
    CSyncMLEmtSyncBody body;
    ParseInner(body,
               "<Status><CmdID>1</CmdID></Status><Alert><CmdID>2</CmdID></Alert><Put><CmdID>3</CmdID></Put>"
               "<Get><CmdID>4</CmdID></Get><Results><CmdID>5</CmdID></Results><Sync><CmdID>6</CmdID></Sync>"
               "<Map><CmdID>7</CmdID></Map><Alert><CmdID>8</CmdID></Alert>");
    // Commands keep document order, so the two Alerts stay apart at indexes 1 and 7.
    const char* tags[] = {"Status", "Alert", "Put", "Get", "Results", "Sync", "Map", "Alert"};
    ASSERT_EQ(body.GetCmdCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_STREQ(body.GetCmd(i)->m_pTag, tags[i]);
    EXPECT_EQ(body.GetCmd(8), nullptr);
    EXPECT_EQ(body.GetCmd(-1), nullptr);
    // GetFirstAlert gives the earliest Alert, the one with CmdID 2, not the one with CmdID 8.
    ASSERT_NE(body.GetFirstAlert(), nullptr);
    EXPECT_EQ(Value(body.GetFirstAlert()->m_pCmdID.get()), "2");
    EXPECT_EQ(Xml(body),
              "<SyncBody><Status><CmdID>1</CmdID></Status><Alert><CmdID>2</CmdID></Alert><Put><CmdID>3</CmdID></Put>"
              "<Get><CmdID>4</CmdID></Get><Results><CmdID>5</CmdID></Results><Sync><CmdID>6</CmdID></Sync>"
              "<Map><CmdID>7</CmdID></Map><Alert><CmdID>8</CmdID></Alert></SyncBody>");
}

TEST(SyncBody, ClearKeepsFlags) {
    CSyncMLEmtSyncBody body;
    EXPECT_EQ(body.GetFirstAlert(), nullptr);
    body.AddStatus();
    body.AddAlert();
    body.m_bFinal = true;
    body.m_bNextMsgAlert = true;
    // Clear empties the commands and the first Alert, but both flags survive. Final still prints,
    // while NextMsgAlert prints nothing.
    body.Clear();
    EXPECT_EQ(body.GetCmdCount(), 0);
    EXPECT_EQ(body.GetFirstAlert(), nullptr);
    EXPECT_TRUE(body.m_bFinal);
    EXPECT_TRUE(body.m_bNextMsgAlert);
    EXPECT_EQ(Xml(body), "<SyncBody><Final></Final></SyncBody>");
}

// Commands print in the order added, not grouped by type, and Final comes after them.
TEST(SyncBody, Generation) {
    CSyncMLEmtSyncBody body;
    EXPECT_EQ(Xml(body), "<SyncBody></SyncBody>");
    body.AddGet()->SetCmdID(2);
    body.AddStatus()->SetCmdID(1);
    body.m_bFinal = true;
    EXPECT_EQ(Xml(body), "<SyncBody><Get><CmdID>2</CmdID></Get><Status><CmdID>1</CmdID></Status><Final></Final></SyncBody>");
}

}  // namespace
