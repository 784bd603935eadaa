// vCard reading into the one model shape and writing per version.
#include "content/vcard.h"

#include <gtest/gtest.h>

#include "content/text_codec.h"

namespace syncml::content {
namespace {

// Reads text that must hold exactly one card without error; it returns an empty Component when
// none was read, so later checks fail rather than index past the end.
Component ReadOne(const std::string& text) {
    Error error;
    std::vector<Component> cards = ReadCards(text, error);
    EXPECT_TRUE(error.ok()) << error.Text();
    EXPECT_EQ(cards.size(), 1u);
    return cards.empty() ? Component{} : cards[0];
}

// Each of the body's lines must end in CRLF; VERSION is written right after BEGIN.
std::string Card(const char* version, const char* body) {
    return std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\n" + body + "END:VCARD\r\n";
}

TEST(VCard, EveryVersionReadsIntoOneShape) {
    // 2.1 writes bare type names and folds the base64 photo onto indented lines ended by an empty
    // line; 3.0 uses a TYPE list and ENCODING=b; 4.0 uses PREF=1, a tel: URI and a data URI.
    const char* tel21 = "TEL;CELL;PREF:+49 170 1\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n  /9j/4AAQ\r\n  SkZJRg==\r\n\r\n";
    const char* tel30 = "TEL;TYPE=cell,pref:+49 170 1\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRg==\r\n";
    const char* tel40 = "TEL;TYPE=cell;PREF=1;VALUE=uri:tel:+49 170 1\r\nPHOTO:data:image/jpeg;base64,/9j/4AAQSkZJRg==\r\n";
    for (auto [version, body] : {std::pair{"2.1", tel21}, {"3.0", tel30}, {"4.0", tel40}}) {
        // Every version must read into the same model: the bare number, CELL and PREF as types, no
        // VALUE parameter, and the photo unfolded to its base64 text with JPEG as its type.
        const Component card = ReadOne(Card(version, body));
        const Property* tel = card.Find("TEL");
        ASSERT_NE(tel, nullptr) << version;
        EXPECT_EQ(tel->Value(), "+49 170 1") << version;
        EXPECT_TRUE(tel->HasType("CELL")) << version;
        EXPECT_TRUE(tel->HasType("PREF")) << version;
        EXPECT_EQ(tel->FindParam("VALUE"), nullptr) << version;
        const Property* photo = card.Find("PHOTO");
        ASSERT_NE(photo, nullptr) << version;
        EXPECT_EQ(photo->Value(), "/9j/4AAQSkZJRg==") << version;
        EXPECT_TRUE(photo->HasType("JPEG")) << version;
    }
}

TEST(VCard, WritesEachVersionsShape) {
    // Read once from 3.0 with an escaped comma in NOTE, then written in each version.
    const Component card = ReadOne(Card("3.0",
                                        "N:Doe;Jane;;;\r\nTEL;TYPE=CELL,PREF:+1 555\r\n"
                                        "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0=\r\nNOTE:x\\, y\r\n"));
    struct Case {
        const char* version;
        std::vector<const char*> lines;
    } cases[] = {
        {"2.1", {"VERSION:2.1", "TEL;CELL;PREF:+1 555", "PHOTO;PNG;ENCODING=BASE64:", " iVBORw0=", "NOTE:x, y"}},
        {"3.0", {"VERSION:3.0", "FN:Jane Doe", "TEL;TYPE=CELL,PREF:+1 555", "PHOTO;TYPE=PNG;ENCODING=b:iVBORw0=",
                 "NOTE:x\\, y"}},
        {"4.0", {"VERSION:4.0", "FN:Jane Doe", "TEL;TYPE=cell;PREF=1;VALUE=uri:tel:+1 555",
                 "PHOTO:data:image/png;base64,iVBORw0="}},
    };
    for (const Case& c : cases) {
        const std::string out = WriteCard(card, c.version);
        // rfind from position 0 can only match at the start, so this checks that the card opens
        // with BEGIN and then VERSION.
        EXPECT_EQ(out.rfind("BEGIN:VCARD\r\nVERSION:", 0), 0u) << out;  // VERSION first
        for (const char* line : c.lines)
            EXPECT_NE(out.find(std::string(line) + "\r\n"), std::string::npos) << c.version << ": " << line << "\n" << out;
        // Reading each written card back must restore the same TEL, PHOTO and unescaped NOTE.
        const Component back = ReadOne(out);
        EXPECT_EQ(back.Find("TEL")->Value(), "+1 555");
        EXPECT_EQ(back.Find("PHOTO")->Value(), "iVBORw0=");
        EXPECT_EQ(back.Get("NOTE"), "x, y");
    }
}

TEST(VCard, MakesTheRequiredNames) {
    // FN is built from N as prefix, given, additional and family names: "Schmidt;Anna;Maria;Dr.;"
    // gives "Dr. Anna Maria Schmidt".
    const Component onlyN = ReadOne(Card("2.1", "N:Schmidt;Anna;Maria;Dr.;\r\n"));
    EXPECT_NE(WriteCard(onlyN, "3.0").find("FN:Dr. Anna Maria Schmidt\r\n"), std::string::npos);
    // N is split from FN the other way, with the last word as family name and the first as given
    // name.
    const Component onlyFn = ReadOne(Card("4.0", "FN:Anna Schmidt\r\n"));
    EXPECT_NE(WriteCard(onlyFn, "3.0").find("N:Schmidt;Anna;;;\r\n"), std::string::npos);
    // The search starts at a CRLF, so the "N:" inside "FN:" does not count.
    EXPECT_EQ(WriteCard(onlyFn, "4.0").find("\r\nN:"), std::string::npos);  // 4.0 does not need N
}

TEST(VCard, NonAsciiGoesOutAsQuotedPrintableUtf8In21AndNeverBroken) {
    // The 2.1 line has single-byte non-ASCII text and no CHARSET. It is read as Latin-1 into
    // UTF-8, and the 2.1 writer sends it out with CHARSET=UTF-8 and quoted-printable escapes.
    const Component latin = ReadOne("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Jos\xE9 Garc\xED" "a\r\nEND:VCARD\r\n");
    EXPECT_EQ(latin.Get("FN"), "Jos\xC3\xA9 Garc\xC3\xAD" "a");
    const std::string v21 = WriteCard(latin, "2.1");
    EXPECT_NE(v21.find("FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9 Garc=C3=ADa\r\n"), std::string::npos) << v21;
    EXPECT_TRUE(IsValidUtf8(WriteCard(latin, "3.0")));
}

TEST(VCard, BinaryValuesKeepOnlyTheirAlphabet) {
    // A data URI or base64 value with bytes around the data: split into 72-octet
    // lines by the 2.1 writer, a multibyte character would come out broken.
    for (const char* body : {"PHOTO:data:image/jpeg;base64,/9j/\xC2\xAC\xC2\xAC 4AAQ\r\n",
                             "PHOTO;ENCODING=b;TYPE=JPEG:/9j/\xC2\xAC\xC2\xAC" "4AAQ\r\n"}) {
        // body[6] is 'd' only for the data URI line, right after "PHOTO:", which selects 4.0; the
        // ENCODING=b line is read as 3.0.
        const Component card = ReadOne(Card(body[6] == 'd' ? "4.0" : "3.0", body));
        // Bytes outside the base64 alphabet, and the space, are dropped from the value.
        EXPECT_EQ(card.Find("PHOTO")->Value(), "/9j/4AAQ") << body;
        for (const char* version : {"2.1", "3.0", "4.0"}) EXPECT_TRUE(IsValidUtf8(WriteCard(card, version))) << version;
    }
}

TEST(VCard, AnUnknownEncodingIsText) {
    // The ENCODING value is unknown, so the parameter is dropped and the value keeps its bytes as
    // they arrived.
    const Component card = ReadOne(Card("2.1", "FN;ENCODING=QUOETD:J\xC3\xA4rvinen \xC3\xA4\xC3\xA4\xC3\xA4\r\n"));
    EXPECT_EQ(card.Find("FN")->FindParam("ENCODING"), nullptr);
    EXPECT_EQ(card.Get("FN"), "J\xC3\xA4rvinen \xC3\xA4\xC3\xA4\xC3\xA4");
}

TEST(VCard, KeepsItemGroupsAndUnknownProperties) {
    // Grouped properties, an X- property with its own parameter, an escaped comma and a second
    // value, and an unknown FOO, each written in every version and read back.
    const Component card = ReadOne(Card("3.0",
                                        "FN:A\r\nitem1.EMAIL;type=INTERNET:a@x\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
                                        "X-CUSTOM;X-PARAM=1:raw\\,value;two\r\nFOO:bar\r\n"));
    for (const char* version : {"2.1", "3.0", "4.0"}) {
        const Component back = ReadOne(WriteCard(card, version));
        EXPECT_EQ(back.Find("EMAIL")->group, "item1") << version;
        EXPECT_EQ(back.Find("X-ABLABEL")->group, "item1") << version;
        EXPECT_EQ(back.Get("X-ABLABEL"), "_$!<Other>!$_") << version;
        // The values are compared as read, so both the escaped comma and the split at the
        // semicolon must survive.
        EXPECT_EQ(back.Find("X-CUSTOM")->values, card.Find("X-CUSTOM")->values) << version;
        EXPECT_EQ(back.Get("FOO"), "bar") << version;
    }
}

TEST(VCard, RefusesTextWithoutCards) {
    // One Error is reused and each call sets its code: a text with no VCARD gives kMalformed, and
    // a card cut off before END gives kTruncated.
    Error error;
    EXPECT_TRUE(ReadCards("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n", error).empty());
    EXPECT_EQ(error.code, ErrorCode::kMalformed);
    EXPECT_TRUE(ReadCards("BEGIN:VCARD\r\nFN:cut", error).empty());
    EXPECT_EQ(error.code, ErrorCode::kTruncated);
}

}  // namespace
}  // namespace syncml::content
