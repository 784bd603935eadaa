/*
 * Exercises the exported C conversion functions end to end: a small XML message is encoded to
 * WBXML, decoded back byte for byte, and both directions are made to fail on cut or malformed
 * input. A second test drives SyncMLCheckMessage over a table of sound and broken messages and
 * checks the reason text it writes, including where the fault lies and how it is cut to fit the
 * buffer. Each buffer the library returns is released with SyncMLFreeBuffer, and the cut decode is
 * checked to leave its output pointer null.
 */
#include "syncml/convert.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ExportedConversion, RoundTripAndFailures) {
    const std::string xml = "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><MsgID>1</MsgID>"
                            "</SyncHdr><SyncBody><Final></Final></SyncBody></SyncML>";
    unsigned char* wbxml = nullptr;
    int wbxmlLen = 0;
    ASSERT_EQ(SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()),
                               &wbxml, &wbxmlLen, 1), 1);
    ASSERT_NE(wbxml, nullptr);
    // The first WBXML byte is the version, 0x02 here.
    EXPECT_EQ(wbxml[0], 0x02);

    unsigned char* text = nullptr;
    int textLen = 0;
    ASSERT_EQ(SyncMLWBXMLToXML(wbxml, wbxmlLen, &text, &textLen, 19, 0), 1);
    // Decoding the fresh encoding with final argument 0 must give back the input text exactly,
    // with no white space added.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(textLen)), xml);
    // The buffer holds a zero byte one past textLen, so it can also be read as a C string, as the
    // next check does.
    EXPECT_EQ(text[textLen], 0);
    SyncMLFreeBuffer(text);

    // The same call with its final argument 1 must put line breaks into the output.
    ASSERT_EQ(SyncMLWBXMLToXML(wbxml, wbxmlLen, &text, &textLen, 19, 1), 1);
    EXPECT_NE(std::string(reinterpret_cast<char*>(text)).find('\n'), std::string::npos);
    SyncMLFreeBuffer(text);

    // A cut encoding must fail and reset the output pointer to null.
    EXPECT_EQ(SyncMLWBXMLToXML(wbxml, wbxmlLen - 3, &text, &textLen, 19, 0), 0);  // truncated
    EXPECT_EQ(text, nullptr);
    // wbxml is freed here because the variable is reused as the output of the failing encodes
    // below.
    SyncMLFreeBuffer(wbxml);
    // An unterminated tag and a null input must both fail.
    EXPECT_EQ(SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>("<a"), 2, &wbxml, &wbxmlLen, 0), 0);
    EXPECT_EQ(SyncMLXMLToWBXML(nullptr, 0, &wbxml, &wbxmlLen, 0), 0);
    // Freeing a null pointer must be accepted.
    SyncMLFreeBuffer(nullptr);
}

// The exported check names what makes a message unusable and where; a sound
// message passes in both encodings.
TEST(ExportedConversion, CheckMessageSaysWhyAndWhere) {
    const std::string xml = "<SyncML xmlns=\"syncml:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><MsgID>1</MsgID>"
                            "</SyncHdr><SyncBody><Final></Final></SyncBody></SyncML>";
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    unsigned char* out = nullptr;
    int outLen = 0;
    ASSERT_EQ(SyncMLXMLToWBXML(bytes(xml), static_cast<int>(xml.size()), &out, &outLen, 1), 1);
    const std::string wbxml(reinterpret_cast<char*>(out), static_cast<std::size_t>(outLen));
    SyncMLFreeBuffer(out);

    // Ends just before <Final>, leaving SyncBody and SyncML open; the expected reason names the
    // innermost open element, SyncBody.
    const std::string cut = xml.substr(0, xml.find("<Final>"));
    // Keeps the header and closes the root right after it, so the message has no body at all.
    const std::string noBody = xml.substr(0, xml.find("<SyncBody>")) + "</SyncML>";
    const struct {
        const char* what;
        std::string message;
        int isWbxml;
        const char* why;  // a part of the reason; "" for a sound message
    } cases[] = {
        {"sound XML", xml, 0, ""},
        {"sound WBXML", wbxml, 1, ""},
        {"XML cut inside the body", cut, 0, "not closed: <SyncBody"},
        {"XML without a body", noBody, 0, "no SyncBody"},
        {"WBXML cut short", wbxml.substr(0, wbxml.size() - 3), 1, " at byte "},
        {"XML text given as WBXML", xml, 1, " at byte "},
        {"empty", "", 0, "empty message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A failing call that wrote nothing would leave this text, which contains none of the
        // expected reasons, so the check below would catch it.
        char why[200] = "unchanged";
        const int ok = SyncMLCheckMessage(bytes(c.message), static_cast<int>(c.message.size()), c.isWbxml, why, sizeof why);
        // An empty why marks a sound message, which must return 1; every other case must return 0.
        EXPECT_EQ(ok, *c.why == 0 ? 1 : 0);
        if (*c.why != 0) {
            EXPECT_NE(std::string(why).find(c.why), std::string::npos) << why;
        }
    }
    // The position of the fault in the text is the element not closed.
    char why[200] = "";
    ASSERT_EQ(SyncMLCheckMessage(bytes(cut), static_cast<int>(cut.size()), 0, why, sizeof why), 0);
    // For the cut XML the reported position is the offset of the unclosed <SyncBody> start tag in
    // the text.
    EXPECT_NE(std::string(why).find("at byte " + std::to_string(cut.find("<SyncBody>"))), std::string::npos) << why;
    // The reason is cut to the room given, and always terminated.
    char small[6] = "xxxxx";
    // The reason is longer than the six-byte buffer, so it comes back as exactly five characters
    // and a terminator.
    EXPECT_EQ(SyncMLCheckMessage(bytes(cut), static_cast<int>(cut.size()), 0, small, sizeof small), 0);
    EXPECT_EQ(std::string(small).size(), 5u);
    // A null reason buffer of size 0 is allowed and the failure is still reported; a null message
    // with a nonzero length is refused.
    EXPECT_EQ(SyncMLCheckMessage(bytes(cut), static_cast<int>(cut.size()), 0, nullptr, 0), 0);
    EXPECT_EQ(SyncMLCheckMessage(nullptr, 5, 1, nullptr, 0), 0);
}

}  // namespace
