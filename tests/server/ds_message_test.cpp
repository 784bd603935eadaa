// Reading a client's message into the parts of its datastores and composing
// them again, for the loose spellings clients write.
#include <gtest/gtest.h>

#include <string>

#include "server/ds_message.h"
#include "syncml/elements.h"

using syncml::server::Compose;
using syncml::server::MessageCommand;
using syncml::server::MessageParts;
using syncml::server::ReadMessage;

namespace {

// A client's message with a declaration, comments, white space, single quotes,
// prefixed and namespace-less meta information and an empty Final.
const std::string kLoose =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<SyncML xmlns='SYNCML:SYNCML1.2'>\n"
    "  <SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto><SessionID>7</SessionID>\n"
    "    <MsgID> 3 </MsgID><Target><LocURI>http://pc/sync</LocURI></Target><Source><LocURI>IMEI:1</LocURI></Source>\n"
    "    <Meta><m:MaxMsgSize xmlns:m='syncml:metinf'>20000</m:MaxMsgSize></Meta></SyncHdr>\n"
    "  <SyncBody>\n"
    "    <Status><CmdID>1</CmdID><MsgRef>2</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd><Data>200</Data></Status>\n"
    "    <!-- the datastores -->\n"
    "    <Status><CmdID>2</CmdID><MsgRef>2</MsgRef><CmdRef>10000004</CmdRef><Cmd>Sync</Cmd><Data>200</Data></Status>\n"
    "    <Alert><CmdID>3</CmdID><Data>201</Data><Item><Target><LocURI>contacts</LocURI></Target>"
    "<Source><LocURI>./addressbook</LocURI></Source><Meta><Anchor xmlns='syncml:metinf'><Next>5</Next></Anchor></Meta></Item></Alert>\n"
    "    <Sync><CmdID>4</CmdID><Target><LocURI>notes</LocURI></Target><Source><LocURI>./memo</LocURI></Source>"
    "<Add><CmdID>5</CmdID><Item><Source><LocURI>1</LocURI></Source><Data><![CDATA[a </Target> b]]></Data></Item></Add></Sync>\n"
    "    <Map><CmdID>6</CmdID><Target><LocURI>calendar</LocURI></Target><Source><LocURI>./calendar</LocURI></Source>"
    "<MapItem><Target><LocURI>9</LocURI></Target><Source><LocURI>x</LocURI></Source></MapItem></Map>\n"
    "    <Alert><CmdID>7</CmdID><Data>222</Data></Alert>\n"
    "    <Final/>\n"
    "  </SyncBody>\n"
    "</SyncML>\n";

// The loose input still yields plain values: the MsgID written as " 3 " reads as 3, the prefixed
// m:MaxMsgSize reads as 20000, and the empty-element Final sets final.
TEST(DsMessage, ReadsCommandsWithWhatRoutesThem) {
    MessageParts msg;
    ASSERT_TRUE(ReadMessage(kLoose, msg));
    EXPECT_EQ(msg.msgID, 3);
    EXPECT_EQ(msg.maxMsgSize, 20000);
    EXPECT_TRUE(msg.final);
    struct Expected {
        const char* name;
        int cmdID;
        int cmdRef;
        const char* target;
        const char* source;
        int alert;
    };
    // Only Statuses carry a CmdRef; the others read -1. The Add with CmdID 5 sits inside the Sync,
    // so it is no command of its own, and the CDATA "</Target>" in its data must not change the
    // Sync's target from "notes". A Status has no target or source.
    const Expected expected[] = {
        {"Status", 1, 0, "", "", 0},
        {"Status", 2, 10000004, "", "", 0},
        {"Alert", 3, -1, "contacts", "./addressbook", 201},
        {"Sync", 4, -1, "notes", "./memo", 0},
        {"Map", 6, -1, "calendar", "./calendar", 0},
        {"Alert", 7, -1, "", "", 222},
    };
    ASSERT_EQ(msg.commands.size(), std::size(expected));
    for (std::size_t i = 0; i < msg.commands.size(); ++i) {
        const MessageCommand& c = msg.commands[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(c.name, expected[i].name);
        EXPECT_EQ(c.cmdID, expected[i].cmdID);
        EXPECT_EQ(c.cmdRef, expected[i].cmdRef);
        EXPECT_EQ(c.target, expected[i].target);
        EXPECT_EQ(c.source, expected[i].source);
        EXPECT_EQ(c.alertCode, expected[i].alert);
        // Each command's text runs from its opening tag to its closing tag as written, so it can
        // be sent on unchanged.
        EXPECT_TRUE(c.text.starts_with("<" + c.name)) << c.text;
        EXPECT_TRUE(c.text.ends_with("</" + c.name + ">")) << c.text;
    }
    // Only the first Status answers the header (CmdRef 0, Cmd SyncHdr). StatusesOnly is false
    // because Alerts, a Sync and a Map follow.
    EXPECT_TRUE(syncml::server::IsHeaderStatus(msg.commands[0]));
    EXPECT_FALSE(syncml::server::IsHeaderStatus(msg.commands[1]));
    EXPECT_FALSE(syncml::server::StatusesOnly(msg));
}

// A part of one datastore keeps the header and the commands as written, and
// the library's own reader takes it as the message it is.
TEST(DsMessage, ComposedPartIsTheSameMessageWithFewerCommands) {
    MessageParts msg;
    ASSERT_TRUE(ReadMessage(kLoose, msg));
    // Compose takes pointers into msg.commands, so msg must outlive the call. Here it picks the
    // header Status and the Sync.
    const std::string part = Compose(msg, {&msg.commands[0], &msg.commands[3]});
    MessageParts again;
    ASSERT_TRUE(ReadMessage(part, again));
    // The header is kept exactly, so the MsgID of the part is still 3.
    EXPECT_EQ(again.head, msg.head);
    ASSERT_EQ(again.commands.size(), 2u);
    EXPECT_EQ(again.commands[0].text, msg.commands[0].text);
    EXPECT_EQ(again.commands[1].text, msg.commands[3].text);
    EXPECT_TRUE(again.final);

    CSyncMLEmtSyncML doc;
    // The library's parser takes bytes and an int length, so the string is cast to both.
    ASSERT_TRUE(doc.Parse(reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size())));
    ASSERT_NE(doc.GetSyncHdr(), nullptr);
    ASSERT_NE(doc.GetSyncBody(), nullptr);
    EXPECT_STREQ(doc.GetSyncHdr()->GetMsgID(), "3");
    EXPECT_EQ(doc.GetSyncBody()->GetCmdCount(), 2);
    EXPECT_TRUE(doc.GetSyncBody()->m_bFinal);

    // Clearing final before composing with no commands gives a message with neither commands nor
    // Final. StatusesOnly holds for it, since no command is other than a Status.
    msg.final = false;
    MessageParts notFinal;
    ASSERT_TRUE(ReadMessage(Compose(msg, {}), notFinal));
    EXPECT_TRUE(notFinal.commands.empty());
    EXPECT_FALSE(notFinal.final);
    EXPECT_TRUE(syncml::server::StatusesOnly(notFinal));
}

TEST(DsMessage, RefusesWhatIsNoSyncMLMessage) {
    // Each case lacks a piece the reader needs: any text at all, XML, a body, a header, the SyncML
    // root, or a complete document.
    const char* cases[] = {
        "",
        "not xml at all",
        "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr></SyncML>",        // no body
        "<SyncML><SyncBody><Final/></SyncBody></SyncML>",              // no header
        "<Other><SyncHdr></SyncHdr><SyncBody></SyncBody></Other>",     // another root
        "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr><SyncBody><Alert>",  // cut short
    };
    for (const char* text : cases) {
        MessageParts msg;
        EXPECT_FALSE(ReadMessage(text, msg)) << text;
    }
}

TEST(DsMessage, StatusForAnUnservedCommand) {
    MessageParts msg;
    ASSERT_TRUE(ReadMessage(kLoose, msg));
    // commands[4] is the Map with CmdID 6, so its Status gets CmdRef 6. The arguments are
    // 1000000001 as the Status's own CmdID, 3 as MsgRef and 404 as the code.
    const std::string text = syncml::server::StatusText(1000000001, 3, msg.commands[4], 404);
    CSyncMLEmtStatus status;
    // This skips the 8 characters of "<Status>" and drops 17 in all (8 plus the 9 of "</Status>"),
    // so the Status element parses only its contents.
    ASSERT_TRUE(status.Parse(text.c_str() + 8, static_cast<int>(text.size()) - 17)) << text;  // inside <Status>...</Status>
    EXPECT_EQ(status.GetDataInt(), 404);
    EXPECT_NE(text.find("<CmdID>1000000001</CmdID>"), std::string::npos) << text;
    EXPECT_NE(text.find("<MsgRef>3</MsgRef><CmdRef>6</CmdRef><Cmd>Map</Cmd>"), std::string::npos) << text;
    // TargetRef and SourceRef repeat the Map's own target and source, so the client can tell which
    // datastore was refused.
    EXPECT_NE(text.find("<TargetRef>calendar</TargetRef><SourceRef>./calendar</SourceRef>"), std::string::npos) << text;
}

}  // namespace
