// WBXMLToXML: byte-exact decodings and the malformed inputs it must refuse without a result.
#include <gtest/gtest.h>

#include <string>

#include "wbxml_test_util.h"

namespace syncml::wbxml::test {
namespace {

using namespace std::string_literals;

// Five-byte document header: version 0x02, a two-byte public id, the charset, and a zero-length
// string table; the case names treat it as SyncML 1.2.
const std::string kHead12 = B({0x02, 0xA4, 0x01, 0x6A, 0x00});
const std::string kRoot12 = "<SyncML xmlns=\"syncml:SYNCML1.2\">";
// An inline string as the decoder reads it: the 0x03 marker, the bytes, and a zero terminator, so
// s must hold no zero byte or the string would end early.
std::string Str(const std::string& s) { return B({0x03}) + s + B({0x00}); }
// A SyncML 1.2 document: header, root with content, body bytes, root END.
std::string Doc12(const std::string& body) { return kHead12 + B({0x6D}) + body + B({0x01}); }
// Expected decoding of a Doc12 document: inner placed between the 1.2 root start tag and its end
// tag, with nothing else around it.
std::string Xml12(const std::string& inner) { return kRoot12 + inner + "</SyncML>"; }

// One byte-exact decoding: input bytes, the exact XML expected, and the language code passed to
// Decode, which the case names show decides only when the public id is not a known one.
struct Case {
    const char* what;
    std::string wbxml;
    std::string xml;
    int language = WBXML_LANG_SYNCML12;
};

// Each case must decode to exactly its text. The CDATA cases show opaque bytes copied unchanged, a
// zero byte and 0xFF included, and every "]]>" inside split across two sections so the output
// stays well formed; the 128-byte case checks the two-byte length 0x81 0x00.
TEST(WbxmlDecode, ByteExact) {
    // Same as kHead12 except the third byte; the DevInf 1.2 cases and the embedded-item cases use
    // it as a device-information document header.
    const std::string devinfHead = B({0x02, 0xA4, 0x03, 0x6A, 0x00});
    // In the string-table case the table is "abc\0def\0", length 8: offset 0 reads "abc", which
    // joins the inline "-" and offset 5 into one text, offset 5 being 'e' inside "def" so it reads
    // "ef", and offset 1 reads "bc". Whether an opaque is decoded in place, copied raw, turned
    // into WBXML or kept as CDATA depends on the enclosing item's LocURI and on what the opaque
    // holds, as the ./devinf10, ./devinf11 and ./devinf12x cases show.
    const Case cases[] = {
        {"strings and nesting", Doc12(B({0x6C, 0x71}) + Str("1.2") + B({0x01, 0x01})),
         Xml12("<SyncHdr><VerDTD>1.2</VerDTD></SyncHdr>")},
        {"known public id wins over the language code", B({0x02, 0x9F, 0x53, 0x6A, 0x00, 0x2D}),
         "<SyncML xmlns=\"syncml:SYNCML1.1\"></SyncML>", WBXML_LANG_SYNCML12},
        {"unknown public id: the language code decides (1.1)", B({0x02, 0x01, 0x6A, 0x00, 0x2D}),
         "<SyncML xmlns=\"syncml:SYNCML1.1\"></SyncML>", WBXML_LANG_SYNCML11},
        {"unknown public id: the language code decides (1.2 tokens)", B({0x02, 0x01, 0x6A, 0x00, 0x6D, 0x3B, 0x01}),
         Xml12("<Move></Move>"), WBXML_LANG_SYNCML12},
        {"literal public id naming SyncML 1.2",
         B({0x02, 0x00, 0x00, 0x6A, 0x1E}) + "-//SYNCML//DTD SyncML 1.2//EN" + B({0x00, 0x2D}), Xml12(""),
         WBXML_LANG_SYNCML11},
        {"literal public id naming nothing known", B({0x02, 0x00, 0x00, 0x6A, 0x02, 'x', 0x00, 0x2D}),
         "<SyncML xmlns=\"syncml:SYNCML1.1\"></SyncML>", WBXML_LANG_SYNCML11},
        {"empty token and content token without content both give start+end tags",
         Doc12(B({0x6B, 0x12, 0x74, 0x01, 0x1D, 0x01})),
         Xml12("<SyncBody><Final></Final><MoreData></MoreData><NoResp></NoResp></SyncBody>")},
        {"meta entries carry the namespace, their MetInf children do not",
         Doc12(B({0x5A, 0x00, 0x01, 0x53}) + Str("t") + B({0x01, 0x45, 0x4A}) + Str("1") + B({0x01, 0x01, 0x4D, 0x49}) +
               Str("5") + B({0x01, 0x08, 0x01, 0x11, 0x01})),
         Xml12("<Meta><Type xmlns=\"syncml:metinf\">t</Type><Anchor xmlns=\"syncml:metinf\"><Last>1</Last></Anchor>"
               "<Mem xmlns=\"syncml:metinf\"><FreeMem>5</FreeMem><FreeID></FreeID></Mem>"
               "<SharedMem xmlns=\"syncml:metinf\"></SharedMem></Meta>")},
        {"page state lasts across elements", Doc12(B({0x00, 0x01, 0x13, 0x13, 0x00, 0x00, 0x12})),
         Xml12("<Type xmlns=\"syncml:metinf\"></Type><Type xmlns=\"syncml:metinf\"></Type><Final></Final>")},
        {"string table references, adjacent strings concatenated, a reference into a string's middle",
         B({0x02, 0xA4, 0x01, 0x6A, 0x08, 'a', 'b', 'c', 0x00, 'd', 'e', 'f', 0x00, 0x6D, 0x57, 0x83, 0x00, 0x03, '-',
            0x00, 0x83, 0x05, 0x01, 0x57, 0x83, 0x01, 0x01, 0x01}),
         Xml12("<LocURI>abc-ef</LocURI><LocURI>bc</LocURI>")},
        {"strings are text: written escaped", Doc12(B({0x57}) + Str("a&b<c>\"\xC3\xA9") + B({0x01})),
         Xml12("<LocURI>a&amp;b&lt;c&gt;\"\xC3\xA9</LocURI>")},
        {"a table string is text too",
         B({0x02, 0xA4, 0x01, 0x6A, 0x0A, '<', '/', 'D', 'a', 't', 'a', '>', '&', ']', 0x00, 0x6D, 0x4F, 0x83, 0x00, 0x01, 0x01}),
         Xml12("<Data>&lt;/Data&gt;&amp;]</Data>")},
        {"opaque data is a CDATA section, a \"]]>\" in it split",
         Doc12(B({0x4F, 0xC3, 0x0B, 'x', ']', ']', '>', '<', '/', 'D', 'a', 't', 'a', '>', 0x01})),
         Xml12("<Data><![CDATA[x]]]]><![CDATA[></Data>]]></Data>")},
        {"entities become UTF-8 text ('&' and '<' escaped)",
         Doc12(B({0x4F, 0x02, 0x26, 0x02, 0x3C, 0x02, 0x81, 0x69, 0x02, 0xC1, 0x2C, 0x02, 0x87, 0xEC, 0x00, 0x01})),
         Xml12("<Data>&amp;&lt;\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</Data>")},
        {"opaque data as CDATA, bytes exact", Doc12(B({0x4F, 0xC3, 0x04, 'a', 0x00, ']', 0xFF, 0x01})),
         Xml12("<Data><![CDATA[a\0]\xFF]]></Data>"s)},
        {"opaque holding \"]]>\" as split CDATA",
         Doc12(B({0x4F, 0xC3, 0x0A, ']', ']', '>', 'a', ']', ']', ']', '>', '>', '<', 0x01})),
         Xml12("<Data><![CDATA[]]]]><![CDATA[>a]]]]]><![CDATA[>><]]></Data>")},
        {"opaque length 128", Doc12(B({0x4F, 0xC3, 0x81, 0x00}) + std::string(128, 'v') + B({0x01})),
         Xml12("<Data><![CDATA[" + std::string(128, 'v') + "]]></Data>")},
        {"opaque outside a device-information item stays CDATA even when it is WBXML",
         Doc12(B({0x54, 0x67, 0x57}) + Str("./devinf12x") + B({0x01, 0x01, 0x4F, 0xC3, 0x06}) + devinfHead + B({0x0A, 0x01, 0x01})),
         Xml12("<Item><Source><LocURI>./devinf12x</LocURI></Source><Data><![CDATA[" + devinfHead + B({0x0A}) +
               "]]></Data></Item>")},
        {"opaque of a ./devinf11 item raw", Doc12(B({0x54, 0x6E, 0x57}) + Str("./devinf11") + B({0x01, 0x01, 0x4F, 0xC3, 0x02, 0x00, 0x01, 0x01, 0x01})),
         Xml12("<Item><Target><LocURI>./devinf11</LocURI></Target><Data>"s + B({0x00, 0x01}) + "</Data></Item>")},
        {"opaque DevInf of a ./devinf10 item decoded in place",
         Doc12(B({0x54, 0x67, 0x57}) + Str("./devinf10") + B({0x01, 0x01, 0x4F, 0xC3, 0x0E}) +
               B({0x02, 0x9F, 0x52, 0x6A, 0x00, 0x4A, 0x65}) + Str("1.0") + B({0x01, 0x01, 0x01, 0x01})),
         Xml12("<Item><Source><LocURI>./devinf10</LocURI></Source><Data><DevInf xmlns=\"syncml:devinf\"><VerDTD>1.0"
               "</VerDTD></DevInf></Data></Item>")},
        {"a ./devinf10 item whose opaque is no DevInf document: CDATA",
         Doc12(B({0x54, 0x67, 0x57}) + Str("./devinf10") + B({0x01, 0x01, 0x4F, 0xC3, 0x06}) + kHead12 + B({0x2D, 0x01, 0x01})),
         Xml12("<Item><Source><LocURI>./devinf10</LocURI></Source><Data><![CDATA[" + kHead12 + B({0x2D}) +
               "]]></Data></Item>")},
        {"DevInf XML text in the opaque of a ./devinf11 item comes out as its WBXML",
         Doc12(B({0x54, 0x67, 0x57}) + Str("./devinf11") + B({0x01, 0x01, 0x4F, 0xC3, 0x3C}) +
               "\n<DevInf xmlns='syncml:devinf'><VerDTD>1.1</VerDTD></DevInf>" + B({0x01, 0x01})),
         Xml12("<Item><Source><LocURI>./devinf11</LocURI></Source><Data>" + B({0x02, 0x9F, 0x54, 0x6A, 0x00, 0x4A, 0x65}) +
               Str("1.1") + B({0x01, 0x01}) + "</Data></Item>")},
        {"literal elements", B({0x02, 0xA4, 0x01, 0x6A, 0x04, 'F', 'o', 'o', 0x00, 0x6D, 0x44, 0x00}) + Str("x") + B({0x01, 0x04, 0x00, 0x01}),
         Xml12("<Foo>x</Foo><Foo></Foo>")},
        {"DevInf 1.1: token 0x1C is Size", B({0x02, 0x9F, 0x54, 0x6A, 0x00, 0x4A, 0x5C}) + Str("1") + B({0x01, 0x01}),
         "<DevInf xmlns=\"syncml:devinf\"><Size>1</Size></DevInf>"},
        {"DevInf 1.2: token 0x1C is MaxSize", devinfHead + B({0x4A, 0x5C}) + Str("1") + B({0x01, 0x34, 0x01}),
         "<DevInf xmlns=\"syncml:devinf\"><MaxSize>1</MaxSize><SupportHierarchicalSync></SupportHierarchicalSync></DevInf>"},
        {"DevInf with unknown public id read with a SyncML 1.1 code", B({0x02, 0x01, 0x6A, 0x00, 0x4A, 0x1C, 0x01}),
         "<DevInf xmlns=\"syncml:devinf\"><Size></Size></DevInf>", WBXML_LANG_SYNCML11},
        {"SyncML 1.0 public id: the 1.1 tokens under the 1.0 namespace",
         B({0x02, 0x9F, 0x51, 0x6A, 0x00, 0x6D, 0x6C, 0x71}) + Str("1.0") + B({0x01, 0x01, 0x6B, 0x5A, 0x00, 0x01, 0x53}) +
             Str("t") + B({0x01, 0x01, 0x00, 0x00, 0x34, 0x01, 0x01}),
         "<SyncML xmlns=\"syncml:SYNCML1.0\"><SyncHdr><VerDTD>1.0</VerDTD></SyncHdr><SyncBody><Meta><Type "
         "xmlns=\"syncml:metinf\">t</Type></Meta><MoreData></MoreData></SyncBody></SyncML>",
         WBXML_LANG_SYNCML12},
        {"DevInf 1.0 public id", B({0x02, 0x9F, 0x52, 0x6A, 0x00, 0x4A, 0x5C}) + Str("1") + B({0x01, 0x01}),
         "<DevInf xmlns=\"syncml:devinf\"><Size>1</Size></DevInf>", WBXML_LANG_DEVINF12},
        {"MetInf 1.2 document", B({0x02, 0xA4, 0x02, 0x6A, 0x00, 0x00, 0x01, 0x4E, 0x53}) + Str("x") + B({0x01, 0x01}),
         "<MetInf xmlns=\"syncml:metinf\"><Type>x</Type></MetInf>"},
        {"WBXML 1.1 and 1.3 version bytes", B({0x01, 0xA4, 0x01, 0x6A, 0x00, 0x2D}), Xml12("")},
        {"WBXML 1.3", B({0x03, 0xA4, 0x01, 0x6A, 0x00, 0x2D}), Xml12("")},
        {"other charsets pass bytes through", B({0x02, 0xA4, 0x01, 0x04, 0x00, 0x6D, 0x57}) + Str("\xE9") + B({0x01, 0x01}),
         Xml12("<LocURI>\xE9</LocURI>")},
        {"zero padding after the root", Doc12("") + B({0x00, 0x00}), Xml12("")},
    };
    for (const Case& c : cases) {
        const auto got = Decode(c.wbxml, c.language);
        // ASSERT_TRUE returns from the test on the first refused case, so the cases after it go
        // unchecked; a wrong but accepted result fails only its own EXPECT_EQ.
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(*got, c.xml) << c.what;
    }
}

// Decode's third and fourth arguments choose the generation kind and the indent width.
TEST(WbxmlDecode, IndentWidthAndGenerationKind) {
    const std::string doc = Doc12(B({0x6B, 0x12, 0x57}) + Str("x") + B({0x01, 0x01}));
    // Width 1 indents each nesting level by one space and puts every element on its own line, with
    // no newline after the root end tag.
    EXPECT_EQ(Decode(doc, WBXML_LANG_SYNCML12, WBXML_GEN_INDENT, 1),
              kRoot12 + "\n <SyncBody>\n  <Final></Final>\n  <LocURI>x</LocURI>\n </SyncBody>\n</SyncML>");
    // Compact ignores whatever the width holds.
    EXPECT_EQ(Decode(doc, WBXML_LANG_SYNCML12, WBXML_GEN_COMPACT, 200),
              Xml12("<SyncBody><Final></Final><LocURI>x</LocURI></SyncBody>"));
    // A generation kind outside the known ones is refused.
    EXPECT_FALSE(Decode(doc, WBXML_LANG_SYNCML12, 2));
    // The unknown language code is refused even though this header carries a known public id, so
    // the code is validated whatever the public id says.
    EXPECT_FALSE(Decode(doc, 99));
}

TEST(WbxmlDecode, RefusesMalformedInput) {
    // The first of these elements is itself the root, so this is one level more than
    // NestingOf64IsAccepted lets through.
    std::string deep = kHead12;  // 65 nested elements
    for (int i = 0; i < 65; ++i) deep += B({0x54});
    for (int i = 0; i < 65; ++i) deep += B({0x01});
    // String table of 1001 bytes, the length 0x87 0x69 being 7·128 + 105: 1000 'a' and a
    // terminator. Each of the 5000 references below reads that whole string, so following them all
    // would write about five megabytes from roughly eleven kilobytes of input; the case expects a
    // refusal.
    std::string bomb = B({0x02, 0xA4, 0x01, 0x6A, 0x87, 0x69}) + std::string(1000, 'a') + B({0x00, 0x6D, 0x4F});
    for (int i = 0; i < 5000; ++i) bomb += B({0x83, 0x00});
    bomb += B({0x01, 0x01});
    // Every input here must be refused: header fields cut short or out of range, reserved or
    // unassigned tokens, tokens of another language version, attributes, extensions, content
    // outside the root, bad entity values, bad literal names and oversized output.
    const struct {
        const char* what;
        std::string wbxml;
    } cases[] = {
        {"version 0", B({0x00, 0xA4, 0x01, 0x6A, 0x00, 0x2D})},
        {"version 4", B({0x04, 0xA4, 0x01, 0x6A, 0x00, 0x2D})},
        {"version only", B({0x02})},
        {"public id cut", B({0x02, 0xA4})},
        {"public id of six bytes", B({0x02, 0x81, 0x81, 0x81, 0x81, 0x81, 0x01, 0x6A, 0x00, 0x2D})},
        {"public id over 32 bits", B({0x02, 0x90, 0x80, 0x80, 0x80, 0x00, 0x6A, 0x00, 0x2D})},
        {"charset cut", B({0x02, 0xA4, 0x01})},
        {"table length cut", B({0x02, 0xA4, 0x01, 0x6A, 0x81})},
        {"table length past the end", B({0x02, 0xA4, 0x01, 0x6A, 0x10, 'a', 0x00, 0x2D})},
        {"header only", kHead12},
        {"literal public id index out of range", B({0x02, 0x00, 0x05, 0x6A, 0x02, 'x', 0x00, 0x2D})},
        {"literal public id not terminated", B({0x02, 0x00, 0x00, 0x6A, 0x01, 'x', 0x2D})},
        {"inline string not terminated", kHead12 + B({0x6D, 0x03, 'a', 'b'})},
        {"table reference out of range", Doc12(B({0x83, 0x00}))},
        {"table reference to an unterminated string", B({0x02, 0xA4, 0x01, 0x6A, 0x02, 'a', 'b', 0x6D, 0x83, 0x00, 0x01})},
        {"table reference cut", kHead12 + B({0x6D, 0x83, 0x80})},
        {"opaque length past the end", kHead12 + B({0x6D, 0xC3, 0x05, 'a', 'b', 0x01})},
        {"opaque length cut", kHead12 + B({0x6D, 0xC3, 0x81})},
        {"opaque length huge", kHead12 + B({0x6D, 0xC3, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01})},
        {"reserved SyncML token 0x30", Doc12(B({0x30}))},
        {"unassigned SyncML token 0x3D", Doc12(B({0x3D}))},
        {"SyncML 1.2 token in a 1.1 document", B({0x02, 0x9F, 0x53, 0x6A, 0x00, 0x6D, 0x35, 0x01})},
        {"unassigned MetInf token", Doc12(B({0x00, 0x01, 0x17}))},
        {"FieldLevel in MetInf 1.1", B({0x02, 0x9F, 0x53, 0x6A, 0x00, 0x6D, 0x00, 0x01, 0x16, 0x01})},
        {"unassigned DevInf 1.2 token 0x2F", B({0x02, 0xA4, 0x03, 0x6A, 0x00, 0x4A, 0x2F, 0x01})},
        {"DevInf 1.2 token in DevInf 1.1", B({0x02, 0x9F, 0x54, 0x6A, 0x00, 0x4A, 0x2B, 0x01})},
        {"code page 2", Doc12(B({0x00, 0x02, 0x12}))},
        {"page switch cut", kHead12 + B({0x6D, 0x00})},
        {"page 1 in a DevInf document", B({0x02, 0xA4, 0x03, 0x6A, 0x00, 0x4A, 0x00, 0x01, 0x05, 0x01})},
        {"tag with attributes", kHead12 + B({0xED, 0x01, 0x01})},
        {"empty tag with attributes", Doc12(B({0x92, 0x01}))},
        {"LITERAL_A", B({0x02, 0xA4, 0x01, 0x6A, 0x02, 'x', 0x00, 0x6D, 0x84, 0x00, 0x01, 0x01})},
        {"LITERAL_AC", B({0x02, 0xA4, 0x01, 0x6A, 0x02, 'x', 0x00, 0x6D, 0xC4, 0x00, 0x01, 0x01, 0x01})},
        {"processing instruction", Doc12(B({0x43, 0x05, 0x01}))},
        {"EXT_I_0", Doc12(B({0x40, 'a', 0x00}))},
        {"EXT_T_0", Doc12(B({0x80, 0x00}))},
        {"EXT_0", Doc12(B({0xC0}))},
        {"END without an open element", kHead12 + B({0x01})},
        {"root not closed", kHead12 + B({0x6D, 0x6B})},
        {"text before the root", kHead12 + Str("a") + B({0x2D})},
        {"opaque before the root", kHead12 + B({0xC3, 0x00, 0x2D})},
        {"entity before the root", kHead12 + B({0x02, 0x41, 0x2D})},
        {"second root", Doc12("") + B({0x2D})},
        {"trailing byte after the root", Doc12("") + B({0x00, 0x05})},
        {"entity zero", Doc12(B({0x4F, 0x02, 0x00, 0x01}))},
        {"entity past U+10FFFF", Doc12(B({0x4F, 0x02, 0xC4, 0x80, 0x00, 0x01}))},
        {"entity surrogate", Doc12(B({0x4F, 0x02, 0x83, 0xB0, 0x00, 0x01}))},
        {"entity cut", kHead12 + B({0x6D, 0x02, 0x81})},
        {"literal index out of range", Doc12(B({0x44, 0x03, 0x01}))},
        {"literal name with a blank", B({0x02, 0xA4, 0x01, 0x6A, 0x04, 'a', ' ', 'b', 0x00, 0x6D, 0x04, 0x00, 0x01})},
        {"literal name with markup", B({0x02, 0xA4, 0x01, 0x6A, 0x03, '<', 'x', 0x00, 0x6D, 0x04, 0x00, 0x01})},
        {"empty literal name", B({0x02, 0xA4, 0x01, 0x6A, 0x01, 0x00, 0x6D, 0x04, 0x00, 0x01})},
        {"nesting deeper than 64", deep},
        {"string-table bomb", bomb},
        {"unknown language code without a known public id", B({0x02, 0x01, 0x6A, 0x00, 0x2D})},
    };
    for (const auto& c : cases) {
        // rfind at position 0 matches only at the start, so just the case named "unknown
        // language..." runs with code 77; all others use SyncML 1.2.
        const int language = std::string(c.what).rfind("unknown language", 0) == 0 ? 77 : WBXML_LANG_SYNCML12;
        EXPECT_FALSE(Decode(c.wbxml, language)) << c.what;
    }
    // Every proper prefix of a valid message fails as well.
    const std::string fixture = ReadFile(DataPath("client-init-1.2.wbxml"));
    ASSERT_TRUE(Decode(fixture));
    // n starts at 0, so the empty input is covered too; a decoder that returned output before the
    // root's END would pass some prefix and stop the test here.
    for (size_t n = 0; n < fixture.size(); ++n) {
        ASSERT_FALSE(Decode(fixture.substr(0, n))) << "prefix of " << n << " bytes";
    }
}

TEST(WbxmlDecode, NestingOf64IsAccepted) {
    // The 0x6D root is level one, so 63 more elements give exactly 64 levels, closed by 64 END
    // tokens.
    std::string doc = kHead12 + B({0x6D});
    for (int i = 1; i < 64; ++i) doc += B({0x54});
    for (int i = 0; i < 64; ++i) doc += B({0x01});
    EXPECT_TRUE(Decode(doc));
}

TEST(WbxmlDecode, NullAndEmptyInput) {
    // A null buffer must be refused whatever the length, zero, negative or positive.
    for (int len : {0, -1, 5}) {
        CWBXML converter(nullptr, len);
        // Sentinels a failing conversion must overwrite: the pointer with null and the length with
        // 0.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        int outLen = 3;
        EXPECT_EQ(converter.WBXMLToXML(out, outLen, nullptr), 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outLen, 0);
    }
    // Without parameters: compact, SyncML 1.1 for an unknown public id.
    const std::string doc = B({0x02, 0x01, 0x6A, 0x00, 0x2D});
    CWBXML converter(reinterpret_cast<const unsigned char*>(doc.data()), static_cast<int>(doc.size()));
    unsigned char* out = nullptr;
    int outLen = 0;
    ASSERT_EQ(converter.WBXMLToXML(out, outLen, nullptr), 1);
    // The result is released with delete[] through unique_ptr<unsigned char[]>, the way these
    // tests take ownership of converter output.
    std::unique_ptr<unsigned char[]> owned(out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLen)),
              "<SyncML xmlns=\"syncml:SYNCML1.1\"></SyncML>");
}

}  // namespace
}  // namespace syncml::wbxml::test
