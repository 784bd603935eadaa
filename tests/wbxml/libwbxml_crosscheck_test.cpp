// Cross-checks against libwbxml2's command-line tools as an independent black-box converter:
// element trees must agree in both directions (formatting, namespace spelling, string table aside).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "wbxml_test_util.h"

namespace syncml::wbxml::test {
namespace {

// Runs both lookups through the shell in one command, so the result is zero only when both tools
// are found on the PATH.
bool ToolsInstalled() {
    return std::system("command -v xml2wbxml >/dev/null 2>&1 && command -v wbxml2xml >/dev/null 2>&1") == 0;
}

// Wraps GTEST_SKIP, which returns from the function it expands in, so this has to be used as a
// statement at the top of a test body; each test then ends as skipped rather than failed when the
// tools are absent.
#define REQUIRE_TOOLS()                                                                           \
    if (!ToolsInstalled()) GTEST_SKIP() << "xml2wbxml/wbxml2xml (Debian package libwbxml2-utils) " \
                                           "not installed: cross-check skipped"

// Builds a fresh path for every call, combining the process id with a counter that is atomic
// across threads, so parallel test processes and threads never share a file. SYNCML_TEST_TMP, when
// set, replaces the system temp directory.
std::filesystem::path Scratch(const std::string& name) {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("SYNCML_TEST_TMP");
    std::filesystem::path dir = base != nullptr ? base : std::filesystem::temp_directory_path();
    dir /= "wbxml_crosscheck";
    std::filesystem::create_directories(dir);
    return dir / (std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name);
}

// Binary mode keeps the WBXML bytes unchanged. The stream is a temporary, so it is flushed and
// closed by the end of this statement, before the tool reads the file.
void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs one tool on bytes; nullopt when it fails.
std::optional<std::string> RunTool(const std::string& tool, const std::string& options, const std::string& input) {
    // Paths are put in single quotes, but options go in unquoted so one string can carry several
    // flags, such as "-v 1.2 -n". The tool's own output is discarded, so a failure shows only
    // through the exit code or the missing output file.
    const auto in = Scratch("in"), out = Scratch("out");
    Write(in, input);
    const std::string command = tool + " " + options + " -o '" + out.string() + "' '" + in.string() + "' >/dev/null 2>&1";
    const int rc = std::system(command.c_str());
    std::optional<std::string> result;
    // A zero exit code alone is not enough: the output file must also exist before it is read.
    // Both files are removed whichever way the run ends.
    if (rc == 0 && std::filesystem::exists(out)) result = ReadFile(out.string());
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return result;
}

// libwbxml names the device-information type by the form of its data; compare the trees without it.
void NormalizeDevInfType(Node& node) {
    // The walk goes through the whole tree recursively, so the Type is rewritten at any depth,
    // such as inside Put/Meta.
    if (node.name == "Type" && node.text == "application/vnd.syncml-devinf+wbxml") {
        node.text = "application/vnd.syncml-devinf+xml";
    }
    for (Node& child : node.children) NormalizeDevInfType(child);
}

// The entities flag is true only for text that wbxml2xml produced and false for our own texts,
// matching how each side writes entities.
std::optional<Node> Tree(const std::string& xml, bool entities) {
    auto tree = ParseTree(xml, entities);
    if (tree) NormalizeDevInfType(*tree);
    return tree;
}

// CRLF line ends inside CDATA check that bytes pass through both converters unchanged.
const std::string kVCard =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nTEL;CELL:+49 170 1234567\r\nEMAIL:j@example.com\r\nEND:VCARD\r\n";

// This is embedded as element content, not CDATA, in the 1.2 message's Put Data, so encoders have
// to switch to the DevInf code page.
const std::string kDevInf =
    "<DevInf xmlns=\"syncml:devinf\"><VerDTD>1.2</VerDTD><Man>Orvelle</Man><Mod>PC</Mod><DevID>pc-1</DevID>"
    "<DevTyp>server</DevTyp><UTC/><SupportLargeObjs/><SupportNumberOfChanges/><DataStore><SourceRef>./Contacts"
    "</SourceRef><MaxGUIDSize>32</MaxGUIDSize><Rx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Rx-Pref>"
    "<Tx-Pref><CTType>text/x-vcard</CTType><VerCT>2.1</VerCT></Tx-Pref><CTCap><CTType>text/x-vcard</CTType>"
    "<VerCT>2.1</VerCT><Property><PropName>N</PropName><MaxSize>64</MaxSize></Property></CTCap><SyncCap>"
    "<SyncType>1</SyncType><SyncType>2</SyncType></SyncCap></DataStore></DevInf>";

// Messages without entities and without blanks at the ends of texts: libwbxml decodes entities and
// trims texts, ours passes bytes unchanged.
std::vector<std::string> Messages() {
    // This header uses metinf namespace attributes on separate Meta entries, in both Cred and the
    // header Meta.
    const std::string hdr11 =
        "<SyncHdr><VerDTD>1.1</VerDTD><VerProto>SyncML/1.1</VerProto><SessionID>12</SessionID><MsgID>2</MsgID>"
        "<Target><LocURI>IMEI:35</LocURI></Target><Source><LocURI>PC Suite</LocURI></Source>"
        "<Cred><Meta><Format xmlns=\"syncml:metinf\">b64</Format><Type xmlns=\"syncml:metinf\">syncml:auth-basic</Type>"
        "</Meta><Data>dXNlcjpwdw==</Data></Cred><Meta><MaxMsgSize xmlns=\"syncml:metinf\">8000</MaxMsgSize></Meta></SyncHdr>";
    const std::string hdr12 =
        "<SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto><SessionID>3</SessionID><MsgID>1</MsgID>"
        "<Target><LocURI>phone</LocURI></Target><Source><LocURI>pc</LocURI></Source></SyncHdr>";
    // The Sync block is shared by both messages. The loop gives Add for even i and Replace for odd
    // i, with CmdIDs 4 to 7, source LocURIs 100 to 103 and the vCard in CDATA, and a Delete with
    // CmdID 9 closes it.
    std::string sync = "<Sync><CmdID>3</CmdID><Target><LocURI>./C</LocURI></Target><Source><LocURI>Contacts</LocURI>"
                       "</Source><NumberOfChanges>4</NumberOfChanges>";
    for (int i = 0; i < 4; ++i) {
        const std::string command = i % 2 ? "Replace" : "Add";
        sync += "<";
        sync += command + "><CmdID>" + std::to_string(4 + i) +
                "</CmdID><Meta><Type xmlns=\"syncml:metinf\">text/x-vcard</Type></Meta><Item><Source><LocURI>" +
                std::to_string(100 + i) + "</LocURI></Source><Data><![CDATA[" + kVCard + "]]></Data></Item></" +
                command + ">";
    }
    sync += "<Delete><CmdID>9</CmdID><Item><Target><LocURI>7</LocURI></Target></Item></Delete></Sync>";
    // Two messages: a 1.1 one with a declaration, a DOCTYPE and a Final with an end tag, and a 1.2
    // one with a Put of device information, a Map and an empty-element Final.
    return {
        "<?xml version=\"1.0\"?><!DOCTYPE SyncML PUBLIC \"-//SYNCML//DTD SyncML 1.1//EN\" "
        "\"http://www.syncml.org/docs/syncml_represent_v11_20020213.dtd\"><SyncML xmlns=\"syncml:SYNCML1.1\">" + hdr11 +
            "<SyncBody><Alert><CmdID>1</CmdID><Data>200</Data><Item><Target><LocURI>Contacts</LocURI></Target>"
            "<Source><LocURI>./C</LocURI></Source><Meta><Anchor xmlns=\"syncml:metinf\"><Last>1</Last><Next>2</Next>"
            "</Anchor><MaxObjSize xmlns=\"syncml:metinf\">4000</MaxObjSize></Meta></Item></Alert>" + sync +
            "<Final></Final></SyncBody></SyncML>",
        "<SyncML xmlns=\"syncml:SYNCML1.2\">" + hdr12 +
            "<SyncBody><Status><CmdID>1</CmdID><MsgRef>1</MsgRef><CmdRef>0</CmdRef><Cmd>SyncHdr</Cmd>"
            "<TargetRef>pc</TargetRef><SourceRef>phone</SourceRef><Data>212</Data></Status>"
            "<Put><CmdID>2</CmdID><Meta><Type xmlns=\"syncml:metinf\">application/vnd.syncml-devinf+wbxml</Type></Meta>"
            "<Item><Source><LocURI>./devinf12</LocURI></Source><Data>" + kDevInf + "</Data></Item></Put>" + sync +
            "<Map><CmdID>10</CmdID><Target><LocURI>a</LocURI></Target><Source><LocURI>b</LocURI></Source><MapItem>"
            "<Target><LocURI>1</LocURI></Target><Source><LocURI>2</LocURI></Source></MapItem></Map>"
            "<Final/></SyncBody></SyncML>",
    };
}

// Each message is encoded without and with a string table, decoded by wbxml2xml, and compared with
// the source tree.
TEST(WbxmlLibwbxmlCrossCheck, OurEncodingDecodesWithLibwbxml) {
    REQUIRE_TOOLS();
    for (const std::string& message : Messages()) {
        const auto expected = Tree(message, false);
        ASSERT_TRUE(expected);
        for (bool table : {false, true}) {
            const auto ours = Encode(message, table);
            ASSERT_TRUE(ours);
            const auto theirs = RunTool("wbxml2xml", "", *ours);
            ASSERT_TRUE(theirs) << "wbxml2xml refused our encoding (table " << table << ")";
            const auto tree = Tree(*theirs, true);
            ASSERT_TRUE(tree) << *theirs;
            EXPECT_EQ(*tree, *expected) << "table " << table << "\n" << Dump(*tree) << "---\n" << Dump(*expected);
        }
    }
}

TEST(WbxmlLibwbxmlCrossCheck, LibwbxmlEncodingDecodesWithOurs) {
    REQUIRE_TOOLS();
    for (const std::string& message : Messages()) {
        const auto expected = Tree(message, false);
        ASSERT_TRUE(expected);
        for (const char* options : {"-v 1.2 -n", "-v 1.2"}) {
            const auto theirs = RunTool("xml2wbxml", options, message);
            ASSERT_TRUE(theirs) << "xml2wbxml " << options;
            const auto ours = Decode(*theirs, WBXML_LANG_SYNCML11);
            ASSERT_TRUE(ours) << "xml2wbxml " << options << ": " << Hex(*theirs);
            // When the decoded text holds raw device-information bytes, they are replaced by their
            // decoded form so the tree can match the inline DevInf of the source.
            const std::string text = DevInfBytes(*ours).empty() ? *ours : WithDevInfDecoded(*ours);
            const auto tree = Tree(text, false);
            ASSERT_TRUE(tree) << text;
            EXPECT_EQ(*tree, *expected) << options << "\n" << Dump(*tree) << "---\n" << Dump(*expected);
        }
    }
}

// Both decoders read the same captured file. Only our output needs the device information decoded
// separately, while libwbxml's output is parsed with entities.
TEST(WbxmlLibwbxmlCrossCheck, CapturedClientMessageDecodesAlike) {
    REQUIRE_TOOLS();
    const std::string wbxml = ReadFile(DataPath("client-init-1.2.wbxml"));
    const auto theirs = RunTool("wbxml2xml", "", wbxml);
    ASSERT_TRUE(theirs);
    const auto ours = Decode(wbxml);
    ASSERT_TRUE(ours);
    const auto theirTree = Tree(*theirs, true);
    const auto ourTree = Tree(WithDevInfDecoded(*ours), false);
    ASSERT_TRUE(theirTree);
    ASSERT_TRUE(ourTree);
    EXPECT_EQ(*ourTree, *theirTree) << Dump(*ourTree) << "---\n" << Dump(*theirTree);
}

}  // namespace
}  // namespace syncml::wbxml::test
