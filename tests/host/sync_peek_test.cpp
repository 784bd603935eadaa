// The peek at a phone's first message and the refusal reply: fields read,
// every cut-off or malformed message read safely, outside text escaped.
#include <gtest/gtest.h>

#include "core/http/sync_peek.h"

namespace {

using namespace syncml::host;

// The Status at CmdID 1 names an Alert before the real Alert at CmdID 3, and the Alert's target is
// padded with spaces; the tests below rely on both.
const std::string kFirst =
    "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto>"
    "<SessionID>77</SessionID><MsgID>1</MsgID><Target><LocURI>http://pc/</LocURI></Target>"
    "<Source><LocURI>IMEI:42</LocURI></Source></SyncHdr><SyncBody><Status><CmdID>1</CmdID><Cmd>Alert</Cmd>"
    "</Status><Alert><CmdID>3</CmdID><Data>200</Data><Item><Target><LocURI> ./Card </LocURI></Target>"
    "<Source><LocURI>./C</LocURI></Source></Item></Alert><Final/></SyncBody></SyncML>";

// The padded target comes back trimmed as "./Card", and that URI leads to the same datastore as
// the name "contacts".
TEST(SyncPeek, ReadsHeaderAndFirstAlert) {
    MessagePeek p;
    ASSERT_TRUE(PeekMessage(kFirst, p));
    EXPECT_EQ(p.verDtd, "1.2");
    EXPECT_EQ(p.sessionId, "77");
    EXPECT_EQ(p.msgId, "1");
    EXPECT_EQ(p.targetUri, "http://pc/");
    EXPECT_EQ(p.sourceUri, "IMEI:42");
    ASSERT_TRUE(p.hasAlert);
    EXPECT_EQ(p.alertCmdId, "3");  // not the Status that names an Alert
    EXPECT_EQ(p.alertCode, "200");
    EXPECT_EQ(p.alertTarget, "./Card");
    EXPECT_EQ(p.alertSource, "./C");
    EXPECT_EQ(DatastoreForUri(p.alertTarget), FindDatastore("contacts"));
}

// A phone names each of its datastores in an Alert of its own.
TEST(SyncPeek, ListsTheTargetOfEveryAlert) {
    // The second Alert has no Item, so it adds no target: alertTarget stays the first one found,
    // and alertTargets keeps the others in their order.
    const std::string several =
        "<SyncML><SyncHdr><MsgID>1</MsgID></SyncHdr><SyncBody>"
        "<Alert><CmdID>1</CmdID><Data>200</Data><Item><Target><LocURI>photos</LocURI></Target></Item></Alert>"
        "<Alert><CmdID>2</CmdID><Data>200</Data></Alert>"
        "<Alert><CmdID>3</CmdID><Data>201</Data><Item><Target><LocURI>notes</LocURI></Target></Item></Alert>"
        "<Final/></SyncBody></SyncML>";
    MessagePeek p;
    ASSERT_TRUE(PeekMessage(several, p));
    EXPECT_EQ(p.alertTarget, "photos");
    EXPECT_EQ(p.alertTargets, (std::vector<std::string>{"photos", "notes"}));
    // Peeking a second message into the same MessagePeek replaces the list rather than appending
    // to it.
    ASSERT_TRUE(PeekMessage(kFirst, p));
    EXPECT_EQ(p.alertTargets, (std::vector<std::string>{"./Card"}));
}

TEST(SyncPeek, CutOffAndMalformedMessagesAreReadSafely) {
    // Every prefix: the header counts only once it is complete.
    const std::size_t headerEnd = kFirst.find("</SyncHdr>") + 10;
    // Prefixes of lengths 0 up to size-1: each one shorter than headerEnd is refused, and each
    // longer one already yields SessionID 77.
    for (std::size_t n = 0; n < kFirst.size(); ++n) {
        MessagePeek p;
        const bool read = PeekMessage(std::string_view(kFirst).substr(0, n), p);
        EXPECT_EQ(read, n >= headerEnd) << n;
        if (read) {
            EXPECT_EQ(p.sessionId, "77") << n;
        }
    }
    // Empty text, a cut tag, a self-closed or unclosed header, a tag that only begins with
    // SyncHdr, an empty MsgID and a close before the open: each is refused.
    for (const char* text : {"", "<", "<SyncHdr", "<SyncHdr/>", "<SyncHdr><MsgID>1</MsgID>", "<SyncHdrX><MsgID>1</MsgID></SyncHdrX>",
                             "<SyncHdr><MsgID/></SyncHdr>", "</SyncHdr><SyncHdr>"}) {
        MessagePeek p;
        EXPECT_FALSE(PeekMessage(text, p)) << text;
    }
}

// The refusal answers the Alert with the given status, escapes the phone's target text, and swaps
// source and target, which survive a WBXML round trip.
TEST(SyncPeek, RefusalEscapesThePhonesTextsAndEncodes) {
    MessagePeek p;
    ASSERT_TRUE(PeekMessage(kFirst, p));
    p.alertTarget = "./x<y&z";
    const std::string reply = RefusalReply(p, 404);
    EXPECT_NE(reply.find("<TargetRef>./x&lt;y&amp;z</TargetRef>"), std::string::npos) << reply;
    EXPECT_NE(reply.find("<CmdRef>3</CmdRef><Cmd>Alert</Cmd>"), std::string::npos);
    EXPECT_NE(reply.find("<Data>404</Data>"), std::string::npos);
    std::string wbxml, xml, error;
    ASSERT_TRUE(MessageBytes(WireCodec::Wbxml, reply, wbxml));
    ASSERT_TRUE(MessageText(WireCodec::Wbxml, wbxml, xml, error)) << error;
    MessagePeek back;
    ASSERT_TRUE(PeekMessage(xml, back));
    EXPECT_EQ(back.sourceUri, "http://pc/");
    EXPECT_EQ(back.targetUri, "IMEI:42");
}

// A content type naming xml or wbxml wins over the first byte; otherwise the first byte decides.
// Empty or malformed WBXML gives no text.
TEST(SyncPeek, CodecFromContentTypeThenFirstByte) {
    EXPECT_EQ(CodecOf("application/vnd.syncml+wbxml", "<x"), WireCodec::Wbxml);
    EXPECT_EQ(CodecOf("application/vnd.syncml+xml; charset=UTF-8", "\x02"), WireCodec::Xml);
    EXPECT_EQ(CodecOf("", "<SyncML"), WireCodec::Xml);
    EXPECT_EQ(CodecOf("application/octet-stream", "\x02\x9f"), WireCodec::Wbxml);
    std::string xml, error;
    EXPECT_FALSE(MessageText(WireCodec::Wbxml, "", xml, error));
    EXPECT_FALSE(MessageText(WireCodec::Wbxml, "\x02\x9f\x53\x6a\x00\xff", xml, error));
}

}  // namespace
