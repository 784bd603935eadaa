// Whole messages built through the element API, compared byte for byte with the expected text,
// then parsed back and walked as an agent would.
#include <gtest/gtest.h>

#include <string>

#include "element_text.h"
#include "syncml/elements.h"

namespace {

using namespace std::string_literals;
using syncml::test::Value;
using syncml::test::Xml;

// Both declarations are written verbatim ahead of the root element in the order they were added; a
// parsed tree holds neither, which the last check of each round trip relies on.
const char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char kDocType[] =
    "<!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" \"http://www.syncml.org/docs/syncml_represent_v11_20020213.dtd\">";
// Used as the Type of both the Put and the Get, and compared again after parsing the Get's meta.
const char kDevInfType[] = "application/vnd.syncml-devinf+xml";
// The record keeps CRLF line ends; the sync test wraps it in a CDATA section, and after parsing it
// comes back without the section markers.
const char kVCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nTEL;CELL:+4912345\r\nEND:VCARD\r\n";

// Without this call the root is generated as a bare <SyncML>, as the status reply test expects.
void Declare(CSyncMLEmtSyncML& root) {
    root.AddDeclaration(kXmlDecl);
    root.AddDeclaration(kDocType);
    root.SetNamespace("syncml:SYNCML1.1");
}

// Session 1 and the 1.1 versions are fixed here; a null name, always used for the target, writes
// no LocName element.
CSyncMLEmtSyncHdr* Header(CSyncMLEmtSyncML& root, int msgID, const char* target, const char* source,
                          const char* sourceName) {
    CSyncMLEmtSyncHdr* hdr = root.CreateSyncHdr();
    hdr->SetVerDTD("1.1");
    hdr->SetVerProto("SyncML/1.1");
    hdr->SetSessionID("1");
    hdr->SetMsgID(msgID);
    hdr->CreateTarget()->SetLoc(target, nullptr);
    hdr->CreateSource()->SetLoc(source, sourceName);
    return hdr;
}

// Reads from the string's own buffer; the length bounds the scan, so the trailing NUL of
// std::string is never part of the input.
bool Parse(CSyncMLEmtSyncML& root, const std::string& text) {
    return root.Parse(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// A parsed tree generated again: every leaf that the parsers fill with the scanner's content
// length (LocURI, LocName and the Data of items, alerts, statuses and credentials) keeps the
// counted terminating NUL as its last value byte, so it is written before the end tag.
std::string WithCountedTerminators(std::string text) {
    // Every occurrence of each end tag gets a NUL before it, so the expected text must contain
    // these end tags only where the parsed leaves were filled with a counted length.
    for (const std::string end : {"</LocURI>", "</LocName>", "</Data>"}) {
        // After the insert the end tag starts at at + 1, so the next search starts just past it.
        // Example: in "<Data>x</Data>" the tag is found at 7, the NUL moves it to 8, and searching
        // resumes at 7 + 7 + 1 = 15.
        for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end, at + end.size() + 1)) {
            text.insert(at, 1, '\0');
        }
    }
    return text;
}

// The exact bytes the phone's first package must generate into; the metinf elements carry their
// own namespace attribute and the CDATA-free device info is plain text.
const std::string kInitPackage =
    std::string(kXmlDecl) + kDocType +
    "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto>"
    "<SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>PC Suite</LocURI></Target>"
    "<Source><LocURI>IMEI:356789012345678</LocURI><LocName>Phone</LocName></Source>"
    "<Meta><MaxMsgSize xmlns=\"syncml:metinf\">10000</MaxMsgSize></Meta></SyncHdr>"
    "<SyncBody><Alert><CmdID>1</CmdID><Data>200</Data><Item><Target><LocURI>./contacts</LocURI></Target>"
    "<Source><LocURI>./C\\System\\Data\\Contacts.cdb</LocURI></Source>"
    "<Meta><Anchor xmlns=\"syncml:metinf\"><Last>20240101T000000Z</Last><Next>20240102T000000Z</Next></Anchor>"
    "<MaxObjSize xmlns=\"syncml:metinf\">65535</MaxObjSize></Meta></Item></Alert>"
    "<Put><CmdID>2</CmdID><Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml</Type></Meta>"
    "<Item><Source><LocURI>./devinf11</LocURI></Source><Data>DEVICE_INFO</Data></Item></Put>"
    "<Get><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml</Type></Meta>"
    "<Item><Target><LocURI>./devinf11</LocURI></Target></Item></Get><Final></Final></SyncBody></SyncML>";

TEST(RoundTrip, PhoneInitialisationPackage) {
    CSyncMLEmtSyncML root;
    Declare(root);
    CSyncMLEmtSyncHdr* hdr = Header(root, 1, "PC Suite", "IMEI:356789012345678", "Phone");
    // Each AddMetInf call becomes <Name xmlns="syncml:metinf">value</Name> inside Meta, in the
    // order of the calls.
    hdr->CreateMeta()->AddMetInf("MaxMsgSize", "10000");
    CSyncMLEmtSyncBody* body = root.CreateSyncBody();
    CSyncMLEmtAlert* alert = body->AddAlert();
    alert->SetCmdID(1);
    // The integer status code is written as its decimal text.
    alert->SetData(200);
    CSyncMLEmtItem* item = alert->CreateItem();
    item->CreateTarget()->SetLoc("./contacts", nullptr);
    item->CreateSource()->SetLoc("./C\\System\\Data\\Contacts.cdb", nullptr);
    CSyncMLEmtMeta* meta = item->CreateMeta();
    // The Anchor value is raw markup and is inserted unescaped between the Anchor tags.
    meta->AddMetInf("Anchor", "<Last>20240101T000000Z</Last><Next>20240102T000000Z</Next>");
    meta->AddMetInf("MaxObjSize", "65535");
    CSyncMLEmtPut* put = body->AddPut();
    put->SetCmdID(2);
    put->CreateMeta()->AddMetInf("Type", kDevInfType);
    CSyncMLEmtItem* putItem = put->CreateItem();
    putItem->CreateSource()->SetLoc("./devinf11", nullptr);
    // 11 is the length of "DEVICE_INFO" without its terminator, so no NUL is written before
    // </Data>.
    putItem->SetData("DEVICE_INFO", 11);
    CSyncMLEmtGet* get = body->AddGet();
    get->SetCmdID(3);
    get->CreateMeta()->AddMetInf("Type", kDevInfType);
    get->CreateItem()->CreateTarget()->SetLoc("./devinf11", nullptr);
    // Produces the <Final></Final> element after all commands.
    body->m_bFinal = true;
    // ASSERT rather than EXPECT: the parse below reads the expected text, which is only meaningful
    // if generation matched it.
    ASSERT_EQ(Xml(root), kInitPackage);

    // What the PC side reads from it.
    CSyncMLEmtSyncML parsed;
    ASSERT_TRUE(Parse(parsed, kInitPackage));
    CSyncMLEmtSyncHdr* h = parsed.GetSyncHdr();
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->GetVerProto(), "SyncML/1.1");
    // The MsgID is set as an int but read back as the text "1".
    EXPECT_STREQ(h->GetMsgID(), "1");
    EXPECT_STREQ(h->GetSource()->GetLocURI(), "IMEI:356789012345678");
    EXPECT_STREQ(h->GetMeta()->GetMetInf("MaxMsgSize"), "10000");
    CSyncMLEmtSyncBody* b = parsed.GetSyncBody();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->m_bFinal);
    // No NextMsg alert appears in the text, so the flag stays false.
    EXPECT_FALSE(b->m_bNextMsgAlert);
    // Alert, Put and Get; Final sets a flag and is not counted as a command.
    ASSERT_EQ(b->GetCmdCount(), 3);
    CSyncMLEmtAlert* a = b->GetFirstAlert();
    ASSERT_NE(a, nullptr);
    int n = 0;
    EXPECT_STREQ(a->m_pData->GetValue(n), "200");
    // 4 is "200" plus the NUL counted into the parsed length.
    EXPECT_EQ(n, 4);  // parsed: the terminator is counted
    EXPECT_STREQ(a->GetItem()->m_pTarget->GetLocURI(), "./contacts");
    // The Last and Next lookups search inside the Anchor metinf value, not the whole Meta.
    EXPECT_STREQ(a->GetItem()->m_pMeta->GetAnchorLast(), "20240101T000000Z");
    EXPECT_STREQ(a->GetItem()->m_pMeta->GetAnchorNext(), "20240102T000000Z");
    EXPECT_STREQ(a->GetItem()->m_pMeta->GetMaxObjSize(), "65535");
    // Commands are indexed from 0 in document order: 0 Alert, 1 Put, 2 Get.
    EXPECT_STREQ(b->GetCmd(1)->m_pTag, "Put");
    EXPECT_STREQ(b->GetCmd(2)->m_pTag, "Get");
    // The cast is justified by the tag check just above.
    auto* g = static_cast<CSyncMLEmtGet*>(b->GetCmd(2));
    EXPECT_STREQ(g->m_pMeta->GetMetInf("Type"), kDevInfType);

    // Generated again, the parsed tree has no declarations and no namespace.
    const std::string inner = kInitPackage.substr(kInitPackage.find("<SyncHdr>"));
    // Prefixing the bare root tag to everything from <SyncHdr> on rebuilds the text without
    // declarations and the root namespace.
    EXPECT_EQ(Xml(parsed), WithCountedTerminators("<SyncML>" + inner));
}

TEST(RoundTrip, SyncWithAddReplaceDelete) {
    // The CDATA markers are part of the data bytes handed to SetData, so they are written as
    // given.
    const std::string cdata = std::string("<![CDATA[") + kVCard + "]]>";
    const std::string expected =
        std::string(kXmlDecl) + kDocType +
        "<SyncML xmlns=\"syncml:SYNCML1.1\"><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto>"
        "<SessionID>1</SessionID><MsgID>2</MsgID><Target><LocURI>IMEI:356789012345678</LocURI></Target>"
        "<Source><LocURI>PC Suite</LocURI></Source></SyncHdr><SyncBody>"
        "<Status><CmdID>1</CmdID><MsgRef>2</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
        "<TargetRef>PC Suite</TargetRef><SourceRef>IMEI:356789012345678</SourceRef><Data>200</Data></Status>"
        "<Sync><CmdID>2</CmdID><Target><LocURI>./C\\System\\Data\\Contacts.cdb</LocURI></Target>"
        "<Source><LocURI>./contacts</LocURI></Source><NumberOfChanges>4</NumberOfChanges>"
        "<Add><CmdID>4</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
        "<Item><Source><LocURI>pc-1</LocURI></Source><Data>" + cdata + "</Data></Item></Add>"
        "<Add><CmdID>6</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type><Size xmlns=\"syncml:metinf\">9000</Size></Meta>"
        "<Item><Source><LocURI>pc-2</LocURI></Source><Data>BEGIN:VCARD part 1</Data><MoreData></MoreData></Item></Add>"
        "<Delete><CmdID>5</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
        "<Item><Target><LocURI>18</LocURI></Target></Item></Delete>"
        "<Replace><CmdID>3</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta>"
        "<Item><Target><LocURI>17</LocURI></Target><Data>" + cdata + "</Data></Item></Replace>"
        "</Sync><Final></Final></SyncBody></SyncML>";

    CSyncMLEmtSyncML root;
    Declare(root);
    Header(root, 2, "IMEI:356789012345678", "PC Suite", nullptr);
    CSyncMLEmtSyncBody* body = root.CreateSyncBody();
    CSyncMLEmtStatus* status = body->AddStatus();
    status->SetCmdID(1);
    status->SetMsgRef(2);
    // CmdRef 0 with Cmd SyncHdr makes this the status of the peer's header.
    status->SetCmdRef(0);
    status->SetCmd("SyncHdr");
    status->SetTargetRef("PC Suite");
    status->SetSourceRef("IMEI:356789012345678");
    status->SetData(200);
    CSyncMLEmtSync* sync = body->AddSync();
    sync->SetCmdID(2);
    sync->CreateTarget()->SetLoc("./C\\System\\Data\\Contacts.cdb", nullptr);
    sync->CreateSource()->SetLoc("./contacts", nullptr);
    // Written exactly as set; four changes follow.
    sync->SetNumberOfChanges(4);
    // Created in the order Replace, Add, Delete, Add; written grouped by type.
    CSyncMLEmtReplace* replace = sync->AddReplace();
    replace->SetCmdID(3);
    replace->CreateMeta()->AddMetInf("Type", "text/x-vcard");
    CSyncMLEmtItem* ri = replace->AddItem();
    ri->CreateTarget()->SetLoc("17", nullptr);
    // The length includes the CDATA markers, and nothing past it is written.
    ri->SetData(cdata.c_str(), static_cast<int>(cdata.size()));
    CSyncMLEmtAdd* add = sync->AddAdd();
    add->SetCmdID(4);
    add->CreateMeta()->AddMetInf("Type", "text/x-vcard");
    CSyncMLEmtItem* ai = add->AddItem();
    ai->CreateSource()->SetLoc("pc-1", nullptr);
    ai->SetData(cdata.c_str(), static_cast<int>(cdata.size()));
    CSyncMLEmtDelete* del = sync->AddDelete();
    del->SetCmdID(5);
    del->CreateMeta()->AddMetInf("Type", "text/x-vcard");
    del->AddItem()->CreateTarget()->SetLoc("18", nullptr);
    CSyncMLEmtAdd* chunk = sync->AddAdd();
    chunk->SetCmdID(6);
    CSyncMLEmtMeta* chunkMeta = chunk->CreateMeta();
    chunkMeta->AddMetInf("Type", "text/x-vcard");
    // Size follows Type in the Meta because it was added second.
    chunkMeta->AddMetInf("Size", "9000");
    CSyncMLEmtItem* ci = chunk->AddItem();
    ci->CreateSource()->SetLoc("pc-2", nullptr);
    // 18 is the length of "BEGIN:VCARD part 1".
    ci->SetData("BEGIN:VCARD part 1", 18);
    // Writes an empty <MoreData></MoreData> after the item's Data.
    ci->m_bMoreData = true;
    body->m_bFinal = true;
    // The expected text lists both Adds (IDs 4 and 6), then the Delete, then the Replace: grouping
    // by type keeps the IDs as set, out of numeric order.
    ASSERT_EQ(Xml(root), expected);

    // The phone's view: commands in document order, records unwrapped from their CDATA.
    CSyncMLEmtSyncML parsed;
    ASSERT_TRUE(Parse(parsed, expected));
    CSyncMLEmtSyncBody* b = parsed.GetSyncBody();
    ASSERT_NE(b, nullptr);
    // The Status and the Sync; the four changes belong to the Sync.
    ASSERT_EQ(b->GetCmdCount(), 2);
    auto* s = static_cast<CSyncMLEmtSync*>(b->GetCmd(1));
    ASSERT_STREQ(s->m_pTag, "Sync");
    EXPECT_EQ(Value(s->m_pNumberOfChanges.get()), "4");
    ASSERT_EQ(s->GetCmdCount(), 4);
    const char* order[] = {"Add", "Add", "Delete", "Replace"};
    // The grouped order of the generated text is what parsing sees.
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(s->GetCmd(i)->m_pTag, order[i]);
    auto* firstAdd = static_cast<CSyncMLEmtChange*>(s->GetCmd(0));
    // The CDATA markers are gone from the parsed value, and the counted NUL is its last byte.
    EXPECT_EQ(Value(firstAdd->GetItem(0)->m_pData.get()), std::string(kVCard) + '\0');
    auto* secondAdd = static_cast<CSyncMLEmtChange*>(s->GetCmd(1));
    EXPECT_TRUE(secondAdd->GetItem(0)->m_bMoreData);
    EXPECT_STREQ(secondAdd->m_pMeta->GetMetInf("Size"), "9000");
    auto* r = static_cast<CSyncMLEmtChange*>(s->GetCmd(3));
    EXPECT_STREQ(r->GetItem(0)->m_pTarget->GetLocURI(), "17");
    auto* st = static_cast<CSyncMLEmtStatus*>(b->GetCmd(0));
    // GetDataInt turns the parsed "200" into the number.
    EXPECT_EQ(st->GetDataInt(), 200);
    EXPECT_EQ(Value(st->m_pCmd.get()), "SyncHdr");

    // Generated again: CDATA sections are gone, parsed leaves keep their counted terminator.
    std::string again = expected.substr(expected.find("<SyncHdr>"));
    // Each pass searches from the start again; it ends because the plain record holds no CDATA
    // marker.
    for (std::size_t at; (at = again.find(cdata)) != std::string::npos;) again.replace(at, cdata.size(), kVCard);
    EXPECT_EQ(Xml(parsed), WithCountedTerminators("<SyncML>" + again));
}

TEST(RoundTrip, StatusAndResultsReply) {
    const std::string devinf =
        "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD><Man>Kestrune</Man><DevID>PC Suite</DevID></DevInf>";
    // No Declare call here, so the root has no namespace and no declarations precede it.
    const std::string expected =
        "<SyncML><SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>1</SessionID><MsgID>1</MsgID>"
        "<Target><LocURI>IMEI:356789012345678</LocURI></Target><Source><LocURI>PC Suite</LocURI></Source></SyncHdr>"
        "<SyncBody><Status><CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
        "<TargetRef>PC Suite</TargetRef><SourceRef>IMEI:356789012345678</SourceRef><Data>212</Data></Status>"
        "<Status><CmdID>2</CmdID><MsgRef>1</MsgRef><CmdRef>1</CmdRef><Cmd>Alert</Cmd><TargetRef>./contacts</TargetRef>"
        "<SourceRef>./C\\System\\Data\\Contacts.cdb</SourceRef><Data>200</Data>"
        "<Item><Data><Anchor xmlns=\"syncml:metinf\"><Next>20240102T000000Z</Next></Anchor></Data></Item></Status>"
        "<Status><CmdID>3</CmdID><MsgRef>1</MsgRef><CmdRef>2</CmdRef><Cmd>Put</Cmd><SourceRef>./devinf11</SourceRef>"
        "<Data>200</Data></Status>"
        "<Results><CmdID>4</CmdID><MsgRef>1</MsgRef><CmdRef>3</CmdRef><TargetRef>IMEI:356789012345678</TargetRef>"
        "<SourceRef>./devinf11</SourceRef><Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+xml</Type></Meta>"
        "<Item><Source><LocURI>./devinf11</LocURI></Source><Data>" + devinf + "</Data></Item></Results>"
        "<Final></Final></SyncBody></SyncML>";

    CSyncMLEmtSyncML root;
    Header(root, 1, "IMEI:356789012345678", "PC Suite", nullptr);
    CSyncMLEmtSyncBody* body = root.CreateSyncBody();
    struct StatusLine {
        int cmdRef;
        const char* cmd;
        const char* targetRef;
        const char* sourceRef;
        int code;
    };
    // The Put line has no target, and a null TargetRef leaves the element out, as the expected
    // text shows.
    const StatusLine lines[] = {
        {0, "SyncHdr", "PC Suite", "IMEI:356789012345678", 212},
        {1, "Alert", "./contacts", "./C\\System\\Data\\Contacts.cdb", 200},
        {2, "Put", nullptr, "./devinf11", 200},
    };
    // Shared with the Results below, which therefore gets CmdID 4.
    int cmdID = 1;
    for (const auto& line : lines) {
        CSyncMLEmtStatus* status = body->AddStatus();
        status->SetCmdID(cmdID++);
        status->SetMsgRef(1);
        status->SetCmdRef(line.cmdRef);
        status->SetCmd(line.cmd);
        status->SetTargetRef(line.targetRef);
        status->SetSourceRef(line.sourceRef);
        status->SetData(line.code);
        // Only the status answering the Alert carries the agreed Next anchor.
        if (line.cmdRef == 1) {
            const char anchor[] = "<Anchor xmlns=\"syncml:metinf\"><Next>20240102T000000Z</Next></Anchor>";
            // sizeof minus 1 drops the array's terminator, so no NUL is written into the output.
            status->CreateItem()->SetData(anchor, static_cast<int>(sizeof anchor - 1));
        }
    }
    CSyncMLEmtResults* results = body->AddResults();
    // Created before the other fields, yet the expected text places Item after Meta: the output
    // order comes from the element, not from the calls. This also sets m_pItem, used below.
    results->CreateItem();
    results->SetCmdID(cmdID++);
    results->SetMsgRef(1);
    results->SetCmdRef(3);
    results->SetTargetRef("IMEI:356789012345678");
    results->SetSourceRef("./devinf11");
    results->CreateMeta()->AddMetInf("Type", kDevInfType);
    results->m_pItem->CreateSource()->SetLoc("./devinf11", nullptr);
    results->m_pItem->SetData(devinf.data(), static_cast<int>(devinf.size()));
    body->m_bFinal = true;
    ASSERT_EQ(Xml(root), expected);

    CSyncMLEmtSyncML parsed;
    ASSERT_TRUE(Parse(parsed, expected));
    CSyncMLEmtSyncBody* b = parsed.GetSyncBody();
    ASSERT_NE(b, nullptr);
    // Three statuses and the Results.
    ASSERT_EQ(b->GetCmdCount(), 4);
    const int codes[] = {212, 200, 200};
    for (int i = 0; i < 3; ++i) {
        auto* status = static_cast<CSyncMLEmtStatus*>(b->GetCmd(i));
        ASSERT_STREQ(status->m_pTag, "Status");
        EXPECT_EQ(status->GetDataInt(), codes[i]);
        // The three statuses answer commands 0, 1 and 2, so each CmdRef equals its index.
        EXPECT_EQ(Value(status->m_pCmdRef.get()), std::to_string(i));
    }
    auto* res = static_cast<CSyncMLEmtResults*>(b->GetCmd(3));
    ASSERT_STREQ(res->m_pTag, "Results");
    // The device info markup stays as the item's data text, plus the counted NUL.
    EXPECT_EQ(Value(res->m_pItem->m_pData.get()), devinf + '\0');
    // The expected text had no declarations, so it is adjusted whole.
    EXPECT_EQ(Xml(parsed), WithCountedTerminators(expected));
}

TEST(RoundTrip, ZeroBytesInDataSurvive) {
    // Six bytes with three embedded zeros; the s suffix keeps them in the string.
    const std::string data = "A\0B\0\0C"s;
    CSyncMLEmtSyncML root;
    root.CreateSyncHdr()->SetMsgID(1);
    CSyncMLEmtSync* sync = root.CreateSyncBody()->AddSync();
    // Length-based SetData writes the zero bytes raw inside Data.
    sync->AddReplace()->AddItem()->SetData(data.data(), static_cast<int>(data.size()));
    const std::string xml = Xml(root);
    // The needle is built as std::string, so its zero bytes take part in the search.
    EXPECT_NE(xml.find("<Data>" + data + "</Data>"), std::string::npos);

    CSyncMLEmtSyncML parsed;
    ASSERT_TRUE(Parse(parsed, xml));
    // No Status was added, so the Sync is the first command.
    auto* s = static_cast<CSyncMLEmtSync*>(parsed.GetSyncBody()->GetCmd(0));
    auto* r = static_cast<CSyncMLEmtChange*>(s->GetCmd(0));
    // The parser keeps the zeros by length and appends its counted terminator.
    EXPECT_EQ(Value(r->GetItem(0)->m_pData.get()), data + '\0');
}

}  // namespace
