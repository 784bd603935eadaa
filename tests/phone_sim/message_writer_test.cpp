// The phone's message text: the loose spelling and base64 items read as the canonical text.
#include <string>

#include <gtest/gtest.h>

#include "message_writer.h"
#include "platform/base64.h"
#include "xml_tree.h"

namespace syncml::sim {
namespace {

// Names and leaf texts of a tree, in document order; white space between elements is not
// part of it.
void Leaves(const XmlNode& node, std::string& out) {
    out += "<" + node.name + ">";
    // Only childless nodes add their text, so the indentation the loose spelling puts between
    // elements never reaches the comparison.
    if (node.children.empty()) out += node.text;
    for (const XmlNode& child : node.children) Leaves(child, out);
}

// Builds one whole message of the given version with an Alert and a Sync holding two changes; the
// same content serves every version in the test loop.
std::string Message(int version) {
    HeaderFields h;
    h.version = version;
    h.sessionId = std::to_string(7);
    h.targetUri = std::string("PC");
    h.sourceUri = std::string("IMEI:1");
    h.maxMsgSize = 8000;
    // The data holds CDATA terminators, a tag and entity-like text, all of which must come back
    // literally, as the Data check on the loose text expects.
    ChangeFields add{"Add", 3, "text/x-vcard", "12", "a]]>b <c/> &amp; ]]]>>", 40, true};
    // A change with empty data, which must still read back as an empty Data text.
    ChangeFields empty{"Replace", 4, "text/plain", "13", "", -1, false};
    const std::string body = AlertXml(1, 200, "./pcdb", "./contacts", {{"Anchor", AnchorValue("1", "2")}}) +
                             SyncXml(2, "./pcdb", "./contacts", {}, 2, ChangeXml(add) + ChangeXml(empty));
    return DocumentXml(version, HeaderXml(h), body, true);
}

TEST(PhoneMessageText, LooseSpellingReadsAsTheCanonicalText) {
    for (int version : {10, 11, 12}) {
        const std::string canonical = Message(version);
        const std::string loose = Respell(canonical, Spelling::Loose);
        // Respelling canonical text canonically leaves it unchanged.
        EXPECT_EQ(Respell(canonical, Spelling::Canonical), canonical);
        XmlDocument a, b;
        std::string error;
        ASSERT_TRUE(ParseXml(canonical, a, error)) << error;
        ASSERT_TRUE(ParseXml(loose, b, error)) << error << "\n" << loose;
        std::string leavesA, leavesB;
        Leaves(a.root, leavesA);
        Leaves(b.root, leavesB);
        EXPECT_EQ(leavesA, leavesB) << loose;
        EXPECT_EQ(b.root.Find("SyncBody/Sync/Add/Item/Data")->text, "a]]>b <c/> &amp; ]]]>>");
        EXPECT_EQ(b.root.Find("SyncBody/Sync/Replace/Item/Data")->text, "");
        // The version number maps to VerDTD text: 10 gives 1.0, 12 gives 1.2 and 11 gives 1.1.
        EXPECT_EQ(b.root.TextAt("SyncHdr/VerDTD"), version == 10 ? "1.0" : version == 12 ? "1.2" : "1.1");
        // The spellings a reader must take.
        EXPECT_EQ(loose.find("syncml:metinf"), std::string::npos);
        EXPECT_NE(loose.find("<SyncML xmlns='SYNCML:SYNCML1."), std::string::npos);
        EXPECT_NE(loose.find("<!DOCTYPE SyncML PUBLIC '-//SYNCML//DTD SyncML 1."), std::string::npos);
        EXPECT_NE(loose.find("\n      <Item>"), std::string::npos);
        EXPECT_NE(loose.find("<MoreData />"), std::string::npos);
        EXPECT_NE(loose.find("<Final />"), std::string::npos);
        // The loose spelling breaks the data's ]]> across CDATA sections, yet both texts parse to
        // the same Data.
        EXPECT_NE(loose.find("a]]>]<![CDATA[]>b"), std::string::npos);
    }
}

TEST(PhoneMessageText, Base64ItemsCarryTheFormat) {
    // The data holds non-ASCII UTF-8 bytes and a CDATA terminator; carried as base64 it needs no
    // escaping and must decode to the same bytes.
    ChangeFields add{"Add", 3, "text/x-vcard", "12", "<\xC3\xA9>]]>", -1, false, true};
    XmlDocument doc;
    std::string error;
    // ChangeXml yields a bare command, so it is wrapped in a root element to parse.
    ASSERT_TRUE(ParseXml("<R>" + ChangeXml(add) + "</R>", doc, error)) << error;
    EXPECT_EQ(doc.root.TextAt("Add/Meta/Format"), "b64");
    std::string decoded;
    ASSERT_TRUE(platform::Base64Decode(doc.root.TextAt("Add/Item/Data"), decoded));
    EXPECT_EQ(decoded, "<\xC3\xA9>]]>");
}

}  // namespace
}  // namespace syncml::sim
