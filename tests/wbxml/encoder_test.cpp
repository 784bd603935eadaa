// XMLToWBXML: byte-exact encodings (tokens, page switches, opaque lengths, string table, literals)
// and the inputs it must refuse.
#include <gtest/gtest.h>

#include <string>

#include "wbxml_test_util.h"

namespace syncml::wbxml::test {
namespace {

using namespace std::string_literals;

const std::string kHead12 = B({0x02, 0xA4, 0x01, 0x6A, 0x00});  // SyncML 1.2, UTF-8, no table
// Header for SyncML 1.1: differs from kHead12 only in the two public-id bytes, as the DOCTYPE,
// namespace and VerDTD cases that pick 1.1 expect.
const std::string kHead11 = B({0x02, 0x9F, 0x53, 0x6A, 0x00});
const std::string kRoot12 = "<SyncML xmlns=\"syncml:SYNCML1.2\">";

// Wraps inner in the 1.2 root, whose namespace alone selects SyncML 1.2 and so the kHead12 header.
std::string Msg12(const std::string& inner) { return kRoot12 + inner + "</SyncML>"; }
// prefix + message, spelled so that g++ 12 does not warn about its own insert-at-front.
std::string Before(const std::string& prefix, const std::string& message) { return prefix + message; }
// Inline string as the encoder must write it: marker 0x03, the text, a zero terminator.
std::string Str(const std::string& s) { return B({0x03}) + s + B({0x00}); }

// One byte-exact encoding; table turns the string table on, version is the WBXML version code
// written as the first byte (1 to 3 accepted, 0 and 4 refused below), and keepWhiteSpace keeps
// blank text between elements that is otherwise dropped.
struct Case {
    const char* what;
    std::string xml;
    std::string wbxml;
    bool table = false;
    int version = 2;
    bool keepWhiteSpace = false;
};

// Empty and self-closing elements encode alike; the declaration, DOCTYPE, comments and blanks
// between elements vanish; adjacent CDATA sections become one opaque unless kept white space or
// text lies between them; character references resolve into the inline string. The language comes
// from the DOCTYPE first, then the namespace, compared ignoring case, then the VerDTD, and is
// SyncML 1.2 when none of these is present.
TEST(WbxmlEncode, ByteExact) {
    // These sizes sit where a multi-byte length grows: 128 is 1·128 + 0, written 0x81 0x00, and
    // 16384 is 1·128², written 0x81 0x80 0x00; 127 would still fit in one byte.
    const std::string opaque128(128, 'x'), opaque16384(16384, 'y');
    // Expected encoding of a DevInf 1.2 document holding only a VerDTD: 7 header and tag bytes, a
    // 5-byte string and 2 END bytes make 14, which fits the single length byte the embedded-DevInf
    // cases build from devinf.size().
    const std::string devinf = B({0x02, 0xA4, 0x03, 0x6A, 0x00, 0x4A, 0x65}) + Str("1.2") + B({0x01, 0x01});
    // With the table on, "abcdef", seen three times, goes to the table as 7 bytes with its
    // terminator and is referenced at offset 0, while "1", seen twice, stays inline. When a
    // literal name is stored first, "X\0" takes offsets 0 and 1, so the string starts at 2, the
    // table length is 2 + 7 = 9 and each reference is 0x83 0x02. Text split by a comment stays one
    // inline string even when it equals a table entry.
    const Case cases[] = {
        {"header and strings", Msg12("<SyncHdr><VerDTD>1.2</VerDTD></SyncHdr>"),
         kHead12 + B({0x6D, 0x6C, 0x71}) + Str("1.2") + B({0x01, 0x01, 0x01})},
        {"self-closing empty element", Msg12("<SyncBody><Final/></SyncBody>"), kHead12 + B({0x6D, 0x6B, 0x12, 0x01, 0x01})},
        {"start+end empty element", Msg12("<SyncBody><Final></Final></SyncBody>"), kHead12 + B({0x6D, 0x6B, 0x12, 0x01, 0x01})},
        {"empty root", "<SyncML xmlns=\"syncml:SYNCML1.2\"/>", kHead12 + B({0x2D})},
        {"declaration, doctype, comments and blanks consumed",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.2//EN\" "
         "\"http://x/y.dtd\">\n<!-- c -->" + kRoot12 + "\n  <SyncBody>\n   <!-- c --><Final/>\n  </SyncBody>\n</SyncML>\n<!-- end -->\n",
         kHead12 + B({0x6D, 0x6B, 0x12, 0x01, 0x01})},
        {"meta entries on page 1, switching back lazily",
         Msg12("<SyncHdr><Meta><MaxMsgSize xmlns=\"syncml:metinf\">4096</MaxMsgSize><MaxObjSize xmlns=\"syncml:metinf\">1"
               "</MaxObjSize></Meta></SyncHdr><SyncBody></SyncBody>"),
         kHead12 + B({0x6D, 0x6C, 0x5A, 0x00, 0x01, 0x4C}) + Str("4096") + B({0x01, 0x55}) + Str("1") +
             B({0x01, 0x01, 0x01, 0x00, 0x00, 0x2B, 0x01})},
        {"children of a meta entry found on page 1 without an attribute",
         Msg12("<Meta><Anchor xmlns=\"syncml:metinf\"><Last>1</Last><Next>2</Next></Anchor></Meta>"),
         kHead12 + B({0x6D, 0x5A, 0x00, 0x01, 0x45, 0x4A}) + Str("1") + B({0x01, 0x4F}) + Str("2") + B({0x01, 0x01, 0x01, 0x01})},
        {"single-quoted namespace, blanks around =", Msg12("<Meta><Type xmlns = 'syncml:metinf' >t</Type ></Meta>"),
         kHead12 + B({0x6D, 0x5A, 0x00, 0x01, 0x53}) + Str("t") + B({0x01, 0x01, 0x01})},
        {"SyncML 1.0 by its namespace: public id 0FD1, the 1.1 tokens",
         "<SyncML xmlns='SYNCML:SYNCML1.0'><SyncHdr><VerDTD>1.0</VerDTD></SyncHdr><SyncBody><Final/></SyncBody></SyncML>",
         B({0x02, 0x9F, 0x51, 0x6A, 0x00, 0x6D, 0x6C, 0x71}) + Str("1.0") + B({0x01, 0x01, 0x6B, 0x12, 0x01, 0x01})},
        {"SyncML 1.0 by its VerDTD, DevInf 1.0 inside: public id 0FD2",
         "<SyncML><SyncHdr><VerDTD>1.0</VerDTD></SyncHdr><Data><DevInf><VerDTD>1.0</VerDTD></DevInf></Data></SyncML>",
         B({0x02, 0x9F, 0x51, 0x6A, 0x00, 0x6D, 0x6C, 0x71}) + Str("1.0") + B({0x01, 0x01, 0x4F, 0xC3, 0x0E}) +
             B({0x02, 0x9F, 0x52, 0x6A, 0x00, 0x4A, 0x65}) + Str("1.0") + B({0x01, 0x01, 0x01, 0x01})},
        {"empty CDATA", Msg12("<Data><![CDATA[]]></Data>"), kHead12 + B({0x6D, 0x4F, 0xC3, 0x00, 0x01, 0x01})},
        {"CDATA bytes exact, zero byte and brackets included",
         Msg12("<Data><![CDATA[a\0]b]]]></Data>"s),
         kHead12 + B({0x6D, 0x4F, 0xC3, 0x05, 'a', 0x00, ']', 'b', ']', 0x01, 0x01})},
        {"opaque length 128 takes two bytes", Msg12("<Data><![CDATA[" + opaque128 + "]]></Data>"),
         kHead12 + B({0x6D, 0x4F, 0xC3, 0x81, 0x00}) + opaque128 + B({0x01, 0x01})},
        {"opaque length 16384 takes three bytes", Msg12("<Data><![CDATA[" + opaque16384 + "]]></Data>"),
         kHead12 + B({0x6D, 0x4F, 0xC3, 0x81, 0x80, 0x00}) + opaque16384 + B({0x01, 0x01})},
        {"adjacent CDATA sections are one opaque (a split \"]]>\")",
         Msg12("<Data><![CDATA[a]]]]><![CDATA[>b]]><![CDATA[]]><![CDATA[c]]></Data>"),
         kHead12 + B({0x6D, 0x4F, 0xC3, 0x06, 'a', ']', ']', '>', 'b', 'c', 0x01, 0x01})},
        {"CDATA sections parted only by dropped white space or a comment are one opaque",
         Msg12("<Data><![CDATA[a]]>\n  <![CDATA[b]]><!-- c --><![CDATA[c]]> </Data>"),
         kHead12 + B({0x6D, 0x4F, 0xC3, 0x03, 'a', 'b', 'c', 0x01, 0x01})},
        {"CDATA next to an embedded DevInf: one opaque, as it decodes back",
         "<SyncML><Item><Data><![CDATA[x]]><DevInf/></Data></Item></SyncML>",
         kHead12 + B({0x6D, 0x54, 0x4F, 0xC3, 0x07, 'x', 0x02, 0xA4, 0x03, 0x6A, 0x00, 0x0A, 0x01, 0x01, 0x01})},
        {"kept white space parts CDATA sections", Msg12("<Data><![CDATA[a]]> <![CDATA[b]]></Data>"),
         kHead12 + B({0x6D, 0x4F, 0xC3, 0x01, 'a'}) + Str(" ") + B({0xC3, 0x01, 'b', 0x01, 0x01}), false, 2, true},
        {"CDATA sections with text between stay apart", Msg12("<Data><![CDATA[a]]>]<![CDATA[]>b]]></Data>"),
         kHead12 + B({0x6D, 0x4F, 0xC3, 0x01, 'a'}) + Str("]") + B({0xC3, 0x03, ']', '>', 'b', 0x01, 0x01})},
        {"text and CDATA in one element", Msg12("<Data>ab<![CDATA[c]]></Data>"),
         kHead12 + B({0x6D, 0x4F}) + Str("ab") + B({0xC3, 0x01, 'c', 0x01, 0x01})},
        {"a string holds the text its references mean", Msg12("<LocURI>a&amp;b &lt;>&#233;\xC3\xA9 & x</LocURI>"),
         kHead12 + B({0x6D, 0x57}) + Str("a&b <>\xC3\xA9\xC3\xA9 & x") + B({0x01, 0x01})},
        {"an item's end tags written escaped stay text", Msg12("<Data>x&lt;/Data&gt;&lt;/Item&gt;</Data>"),
         kHead12 + B({0x6D, 0x4F}) + Str("x</Data></Item>") + B({0x01, 0x01})},
        {"text split by a comment is one string", Msg12("<Data>a<!-- c -->b</Data>"),
         kHead12 + B({0x6D, 0x4F}) + Str("ab") + B({0x01, 0x01})},
        {"text not trimmed", Msg12("<Data> x\r\n</Data>"), kHead12 + B({0x6D, 0x4F}) + Str(" x\r\n") + B({0x01, 0x01})},
        {"blank leaf content kept", Msg12("<Data> </Data>"), kHead12 + B({0x6D, 0x4F}) + Str(" ") + B({0x01, 0x01})},
        {"blanks between elements kept on request", Msg12("<SyncBody> <Final/></SyncBody>"),
         kHead12 + B({0x6D, 0x6B}) + Str(" ") + B({0x12, 0x01, 0x01}), false, 2, true},
        {"unknown names as literals, each stored once",
         Msg12("<Foo>x</Foo><Bar/><Foo></Foo>"),
         B({0x02, 0xA4, 0x01, 0x6A, 0x08, 'F', 'o', 'o', 0, 'B', 'a', 'r', 0, 0x6D, 0x44, 0x00}) + Str("x") +
             B({0x01, 0x04, 0x04, 0x04, 0x00, 0x01})},
        {"SyncML 1.2 element in a 1.1 message is a literal",
         "<SyncML xmlns=\"syncml:SYNCML1.1\"><Move/><MoreData/></SyncML>",
         B({0x02, 0x9F, 0x53, 0x6A, 0x05, 'M', 'o', 'v', 'e', 0, 0x6D, 0x04, 0x00, 0x34, 0x01})},
        {"SyncML 1.2 element in a 1.2 message", Msg12("<Move/><Correlator/>"), kHead12 + B({0x6D, 0x3B, 0x3C, 0x01})},
        {"DOCTYPE wins over the namespace",
         "<!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" \"u\">" + Msg12(""), kHead11 + B({0x2D})},
        {"namespace case-insensitive", "<SyncML xmlns=\"SYNCML:SYNCML1.1\"></SyncML>", kHead11 + B({0x2D})},
        {"no namespace: VerDTD 1.1 decides", "<SyncML><SyncHdr><VerDTD>1.1</VerDTD></SyncHdr></SyncML>",
         kHead11 + B({0x6D, 0x6C, 0x71}) + Str("1.1") + B({0x01, 0x01, 0x01})},
        {"no namespace, no VerDTD: SyncML 1.2", "<SyncML></SyncML>", kHead12 + B({0x2D})},
        {"WBXML version code 1 and 3", Msg12(""), B({0x01, 0xA4, 0x01, 0x6A, 0x00, 0x2D}), false, 1},
        {"WBXML version code 3", Msg12(""), B({0x03, 0xA4, 0x01, 0x6A, 0x00, 0x2D}), false, 3},
        {"stand-alone DevInf 1.2", "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.2</VerDTD><Man>x</Man><MaxSize>1</MaxSize></DevInf>",
         B({0x02, 0xA4, 0x03, 0x6A, 0x00, 0x4A, 0x65}) + Str("1.2") + B({0x01, 0x51}) + Str("x") + B({0x01, 0x5C}) +
             Str("1") + B({0x01, 0x01})},
        {"stand-alone DevInf 1.1: Size has the token, MaxSize is a literal",
         "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.1</VerDTD><Size>1</Size><MaxSize/></DevInf>",
         B({0x02, 0x9F, 0x54, 0x6A, 0x08, 'M', 'a', 'x', 'S', 'i', 'z', 'e', 0, 0x4A, 0x65}) + Str("1.1") +
             B({0x01, 0x5C}) + Str("1") + B({0x01, 0x04, 0x00, 0x01})},
        {"stand-alone MetInf 1.2 on page 1", "<MetInf xmlns=\"syncml:metinf\"><Type>text/x-vcard</Type></MetInf>",
         B({0x02, 0xA4, 0x02, 0x6A, 0x00, 0x00, 0x01, 0x4E, 0x53}) + Str("text/x-vcard") + B({0x01, 0x01})},
        {"stand-alone MetInf 1.1: literal public id",
         "<!DOCTYPE MetInf PUBLIC \"-//SYNCML//DTD MetInf 1.1//EN\" \"u\"><MetInf><EMI/></MetInf>",
         B({0x02, 0x00, 0x00, 0x6A, 0x1E}) + "-//SYNCML//DTD MetInf 1.1//EN" + B({0x00, 0x00, 0x01, 0x4E, 0x06, 0x01})},
        {"embedded DevInf becomes an opaque WBXML document",
         Msg12("<Put><Item><Data><DevInf xmlns=\"syncml:devinf\"><VerDTD>1.2</VerDTD></DevInf></Data></Item></Put>"),
         kHead12 + B({0x6D, 0x5F, 0x54, 0x4F, 0xC3, static_cast<int>(devinf.size())}) + devinf + B({0x01, 0x01, 0x01, 0x01})},
        {"embedded DevInf takes its version from its VerDTD, not the message's",
         "<SyncML xmlns=\"syncml:SYNCML1.1\"><Data> <DevInf xmlns=\"syncml:devinf\"> <VerDTD>1.2</VerDTD></DevInf> </Data></SyncML>",
         B({0x02, 0x9F, 0x53, 0x6A, 0x00, 0x6D, 0x4F, 0xC3, static_cast<int>(devinf.size())}) + devinf + B({0x01, 0x01})},
        {"embedded DevInf without VerDTD follows the message version",
         "<SyncML xmlns=\"syncml:SYNCML1.1\"><Data><DevInf><Man/></DevInf></Data></SyncML>",
         B({0x02, 0x9F, 0x53, 0x6A, 0x00, 0x6D, 0x4F, 0xC3, 0x08, 0x02, 0x9F, 0x54, 0x6A, 0x00, 0x4A, 0x11, 0x01, 0x01, 0x01})},
        {"DevInf outside Data is an unknown name", Msg12("<Item><DevInf/></Item>"),
         B({0x02, 0xA4, 0x01, 0x6A, 0x07, 'D', 'e', 'v', 'I', 'n', 'f', 0, 0x6D, 0x54, 0x04, 0x00, 0x01, 0x01})},
        {"string table: a string that repeats three times moves to the table",
         Msg12("<Target><LocURI>abcdef</LocURI></Target><Source><LocURI>abcdef</LocURI></Source><RespURI>abcdef</RespURI>"
               "<CmdID>1</CmdID><CmdID>1</CmdID>"),
         B({0x02, 0xA4, 0x01, 0x6A, 0x07, 'a', 'b', 'c', 'd', 'e', 'f', 0x00, 0x6D, 0x6E, 0x57, 0x83, 0x00, 0x01, 0x01,
            0x67, 0x57, 0x83, 0x00, 0x01, 0x01, 0x61, 0x83, 0x00, 0x01, 0x4B}) + Str("1") + B({0x01, 0x4B}) + Str("1") +
             B({0x01, 0x01}),
         true},
        {"string table after the literals",
         Msg12("<X>abcdef</X><LocURI>abcdef</LocURI><LocURI>abcdef</LocURI>"),
         B({0x02, 0xA4, 0x01, 0x6A, 0x09, 'X', 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 0x00, 0x6D, 0x44, 0x00, 0x83, 0x02,
            0x01, 0x57, 0x83, 0x02, 0x01, 0x57, 0x83, 0x02, 0x01, 0x01}),
         true},
        {"string table: text split by a comment stays one inline string",
         Msg12("<LocURI>abcdef</LocURI><LocURI>abc<!---->def</LocURI><LocURI>abcdef</LocURI><LocURI>abc</LocURI>"),
         B({0x02, 0xA4, 0x01, 0x6A, 0x07, 'a', 'b', 'c', 'd', 'e', 'f', 0x00, 0x6D, 0x57, 0x83, 0x00, 0x01, 0x57}) +
             Str("abcdef") + B({0x01, 0x57, 0x83, 0x00, 0x01, 0x57}) + Str("abc") + B({0x01, 0x01}),
         true},
        {"string table off: repeats stay inline",
         Msg12("<LocURI>abcdef</LocURI><LocURI>abcdef</LocURI>"),
         kHead12 + B({0x6D, 0x57}) + Str("abcdef") + B({0x01, 0x57}) + Str("abcdef") + B({0x01, 0x01})},
    };
    // Names with no token in the chosen language go into the string table once and are referenced
    // by offset on each use: in the literals case "Foo\0" takes offsets 0 to 3, so Bar is at 4,
    // and both Foo elements point at 0.
    for (const Case& c : cases) {
        // After the text come the string-table switch, the WBXML version code and the white-space
        // switch.
        const auto got = Encode(c.xml, c.table, c.version, c.keepWhiteSpace);
        ASSERT_TRUE(got) << c.what;
        // Comparing hex renderings makes a mismatch readable in the failure message.
        EXPECT_EQ(Hex(*got), Hex(c.wbxml)) << c.what;
    }
}

TEST(WbxmlEncode, NestingLimit) {
    // nested(depth) opens the root and depth - 1 Item elements inside it, so depth is the full
    // nesting, root included.
    auto nested = [](int depth) {
        std::string s = kRoot12;
        for (int i = 1; i < depth; ++i) s += "<Item>";
        for (int i = 1; i < depth; ++i) s += "</Item>";
        return s + "</SyncML>";
    };
    // Exactly at the limit must encode; one level more must fail.
    EXPECT_TRUE(Encode(nested(64)));
    EXPECT_FALSE(Encode(nested(65)));
    // The embedded document counts on top of the message's nesting.
    std::string deep = kRoot12;
    for (int i = 1; i < 62; ++i) deep += "<Item>";
    deep += "<Data><DevInf><Ext><XNam>x</XNam></Ext></DevInf></Data>";
    for (int i = 1; i < 62; ++i) deep += "</Item>";
    EXPECT_FALSE(Encode(deep + "</SyncML>"));
}

// Each malformed text must be refused both without and with the string table, so neither path
// accepts what the other refuses.
TEST(WbxmlEncode, RefusesMalformedInput) {
    // Cases: empty or rootless input, broken or mismatched tags, content outside the root,
    // attributes other than one quoted xmlns, processing instructions, entity declarations and
    // internal DOCTYPE subsets, unterminated sections, a zero byte in text, and names that are no
    // plain XML names.
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"empty", ""},
        {"blanks only", "  \n"},
        {"declaration only", "<?xml version=\"1.0\"?>"},
        {"unknown root language", "<Foo/>"},
        {"text before the root", Before("x", Msg12(""))},
        {"mismatched end tag", Msg12("<SyncHdr></SyncBody>")},
        {"unclosed element", kRoot12 + "<SyncHdr>"},
        {"unclosed root", kRoot12},
        {"cut inside a start tag", kRoot12 + "<SyncHdr"},
        {"cut inside an end tag", kRoot12 + "</SyncML"},
        {"lone <", kRoot12 + "<"},
        {"text after the root", Msg12("") + "x"},
        {"second root", Msg12("") + Msg12("")},
        {"attribute other than xmlns", Msg12("<Data a=\"1\">x</Data>")},
        {"attribute without value", Msg12("<Data xmlns>x</Data>")},
        {"unquoted attribute", Msg12("<Data xmlns=x>x</Data>")},
        {"unterminated attribute", Msg12("<Data xmlns=\"x>x</Data>")},
        {"two namespace attributes", Msg12("<Type xmlns=\"a\" xmlns=\"b\">x</Type>")},
        {"processing instruction in the body", Msg12("<?pi x?>")},
        {"processing instruction before the root", Before("<?pi x?>", Msg12(""))},
        {"entity declaration", Msg12("<!ENTITY x \"y\">")},
        {"DOCTYPE with internal subset", Before("<!DOCTYPE SyncML [<!ENTITY x \"y\">]>", Msg12(""))},
        {"unterminated DOCTYPE", "<!DOCTYPE SyncML PUBLIC \"x"},
        {"unterminated CDATA", Msg12("<Data><![CDATA[abc</Data>")},
        {"unterminated comment", Msg12("<!-- x")},
        {"CDATA outside the root", Before("<![CDATA[x]]>", Msg12(""))},
        {"zero byte in text", Msg12("<Data>a\0b</Data>"s)},
        {"empty tag name", Msg12("<>x</>")},
        {"unknown name that is no plain XML name", Msg12("<Fina@/>")},
        {"unknown name starting with a digit", Msg12("<1a/>")},
        {"end tag before the root", "</SyncML>"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Encode(c.xml)) << c.what;
        EXPECT_FALSE(Encode(c.xml, true)) << c.what << " (string table)";
    }
    // Version codes outside 1 to 3 are refused even for a sound message.
    EXPECT_FALSE(Encode(Msg12(""), false, 0)) << "version code 0";
    EXPECT_FALSE(Encode(Msg12(""), false, 4)) << "version code 4";
}

TEST(WbxmlEncode, NullAndEmptyArguments) {
    // Default-constructed: the encoder takes its input in XMLToWBXML, not in the constructor as
    // the decoder does.
    CWBXML converter;
    // Sentinels the failing calls must reset to null and 0.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int outLen = 5;
    EXPECT_EQ(converter.XMLToWBXML(nullptr, 10, out, outLen, nullptr), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLen, 0);
    const std::string xml = Msg12("");
    const auto* bytes = reinterpret_cast<const unsigned char*>(xml.data());
    // A zero or negative length is refused even when the bytes hold a sound message.
    EXPECT_EQ(converter.XMLToWBXML(bytes, 0, out, outLen, nullptr), 0);
    EXPECT_EQ(converter.XMLToWBXML(bytes, -1, out, outLen, nullptr), 0);
    // Without parameters: WBXML 1.2 without a string table.
    ASSERT_EQ(converter.XMLToWBXML(bytes, static_cast<int>(xml.size()), out, outLen, nullptr), 1);
    // The output is owned and freed with delete[] through unique_ptr<unsigned char[]>.
    std::unique_ptr<unsigned char[]> owned(out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLen)), kHead12 + B({0x2D}));
}

}  // namespace
}  // namespace syncml::wbxml::test
