// Every sub-command of the built syncml-host run end to end on small fixtures:
// exit codes, output, --json, and one error line on failure.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_home.h"
#include "syncml/convert.h"

namespace {

namespace fs = std::filesystem;
using syncml::test::ReadFile;
using syncml::test::WriteFile;

// Exit code and both output streams of one run of the tool; `code` stays -1 when the process did
// not end through a normal exit.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
    // Counts newline characters, so "one error line" means exactly one terminated line; a message
    // without a trailing newline counts as 0, and two messages count as 2.
    int ErrLines() const {
        int n = 0;
        for (char c : err) n += c == '\n';
        return n;
    }
};

class HostCli : public ::testing::Test {
protected:
    // Runs the tool with `args` (already quoted for the shell), optionally
    // feeding a file to its standard input.
    Result Run(const std::string& args, const std::string& stdinFile = "") {
        // Both streams go to files in the temporary home and are read back after the run; every
        // call overwrites the previous run's files.
        fs::path out = home_.root() / "stdout", err = home_.root() / "stderr";
        // Each path is wrapped in single quotes, so spaces in the temporary home cannot split it.
        // Without a given file, standard input comes from /dev/null, so a command that reads
        // standard input sees end of input instead of waiting.
        std::string cmd = std::string("'") + SYNCML_HOST_EXE + "' " + args + " >'" + out.string() + "' 2>'" +
                          err.string() + "'" + (stdinFile.empty() ? " </dev/null" : " <'" + stdinFile + "'");
        int status = std::system(cmd.c_str());
        Result r;
        // A run killed by a signal has no exit status and is reported as -1, which fails every
        // `code` expectation.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    // Paths under the temporary home, so each test's fixtures and outputs are isolated.
    std::string Path(const std::string& name) const { return (home_.root() / name).string(); }

    syncml::test::TempHome home_;
};

// A small SyncML 1.2 message.
const char* const kXml =
    "<SyncML xmlns=\"SYNCML:SYNCML1.2\"><SyncHdr><VerDTD>1.2</VerDTD><VerProto>SyncML/1.2</VerProto>"
    "<SessionID>1</SessionID><MsgID>1</MsgID><Target><LocURI>IMEI:1</LocURI></Target>"
    "<Source><LocURI>PC</LocURI></Source></SyncHdr><SyncBody><Alert><CmdID>1</CmdID><Data>200</Data>"
    "<Item><Target><LocURI>./contacts</LocURI></Target></Item></Alert><Final/></SyncBody></SyncML>";

// Produces the reference WBXML with the library itself, so the tool's `convert` output can be
// compared byte for byte with it. Returns an empty string when the conversion fails, which the
// caller asserts against.
std::string LibraryWbxml(const std::string& xml) {
    unsigned char* out = nullptr;
    int len = 0;
    if (!SyncMLXMLToWBXML(reinterpret_cast<const unsigned char*>(xml.data()), static_cast<int>(xml.size()), &out,
                          &len, 0))
        return "";
    // The bytes are copied out before the library's buffer is released.
    std::string bytes(reinterpret_cast<char*>(out), static_cast<std::size_t>(len));
    SyncMLFreeBuffer(out);
    return bytes;
}

TEST_F(HostCli, EveryCommandHasHelp) {
    // The empty entry checks `--help` on the tool itself, before any sub-command.
    for (const char* cmd : {"", "convert", "san", "san encode", "san decode", "store", "store dump", "demo", "serve"}) {
        Result r = Run(std::string(cmd) + " --help");
        EXPECT_EQ(r.code, 0) << cmd;
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << cmd;
    }
}

TEST_F(HostCli, UsageErrorsGiveOneLine) {
    // Each argument set is expected to fail with exactly one line on standard error: no command,
    // an unknown command, a group without its sub-command, a missing file operand, or a malformed
    // value.
    for (const char* args : {"", "nonsense", "san", "store dump", "convert --to json", "san encode --sync 206:7:x",
                             "serve --data d --user u"}) {
        Result r = Run(args);
        EXPECT_NE(r.code, 0) << args;
        EXPECT_EQ(r.ErrLines(), 1) << args << ": " << r.err;
    }
}

TEST_F(HostCli, SessionCommandsRefuseWhatTheyCannotUse) {
    WriteFile(Path("plain-file"), "not a folder");
    // Three refusals: an unknown profile, an address that is not valid IPv4 (256 is out of range),
    // and a data folder that is an existing plain file.
    for (std::string args : {"serve --data '" + Path("d") + "' --profile nokia-6230 --once",
                             "serve --data '" + Path("d") + "' --bind 256.1.1.1 --port 0 --once",
                             "demo --data '" + Path("plain-file") + "'"}) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_EQ(r.ErrLines(), 1) << args << ": " << r.err;
    }
    // Without `--once`, the same unknown profile must also name the profiles this build offers.
    Result profile = Run("serve --data '" + Path("d") + "' --profile nokia-6230");
    EXPECT_NE(profile.err.find("available in this build: generic, recipient"), std::string::npos) << profile.err;
}

TEST_F(HostCli, ConvertBothWaysWithDetection) {
    WriteFile(Path("msg.xml"), kXml);
    const std::string wbxml = LibraryWbxml(kXml);
    ASSERT_FALSE(wbxml.empty());

    Result toWbxml = Run("convert '" + Path("msg.xml") + "' -o '" + Path("msg.wbxml") + "'");
    ASSERT_EQ(toWbxml.code, 0) << toWbxml.err;
    EXPECT_EQ(ReadFile(Path("msg.wbxml")), wbxml);

    // No file operands: the WBXML arrives on standard input and the XML is expected on standard
    // output, with the format detected from the input.
    Result toXml = Run("convert", Path("msg.wbxml"));  // standard streams
    ASSERT_EQ(toXml.code, 0) << toXml.err;
    EXPECT_NE(toXml.out.find("<LocURI>./contacts</LocURI>"), std::string::npos) << toXml.out;
    WriteFile(Path("back.xml"), toXml.out);
    // Converting the tool's own XML back must give the library's bytes again, so the round trip
    // loses nothing; `-o -` sends the result to standard output.
    Result again = Run("convert '" + Path("back.xml") + "' --to wbxml -o -");
    EXPECT_EQ(again.out, wbxml);

    Result indented = Run("convert --indent '" + Path("msg.wbxml") + "'");
    EXPECT_EQ(indented.code, 0);
    // More than 10 newlines shows that `--indent` split the message, which is otherwise a single
    // line.
    EXPECT_GT(std::count(indented.out.begin(), indented.out.end(), '\n'), 10);
}

TEST_F(HostCli, ConvertRefusesWhatItCannotConvert) {
    // Each file covers a different refusal: bytes that are neither format, XML that is not SyncML,
    // WBXML the converter rejects, an empty file, and a missing file. In every case nothing may
    // appear on standard output.
    WriteFile(Path("junk.bin"), "\xff\xfe not a document");
    WriteFile(Path("html.xml"), "<html><body/></html>");
    WriteFile(Path("bad.wbxml"), std::string("\x02\x9f\x53\x6a\x00\x6d\x6c", 7));
    WriteFile(Path("empty"), "");
    for (std::string args : {"convert '" + Path("junk.bin") + "'", "convert '" + Path("html.xml") + "'",
                             "convert '" + Path("bad.wbxml") + "'", "convert '" + Path("empty") + "'",
                             "convert '" + Path("missing.xml") + "'"}) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_EQ(r.ErrLines(), 1) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

TEST_F(HostCli, SanEncodeAndDecode) {
    Result hex = Run("san encode --server-id S --sync two-way:vcard:./devinf11 --session-id 1 --hex");
    ASSERT_EQ(hex.code, 0) << hex.err;
    EXPECT_EQ(hex.out, "00000000000000000000000000000000" "0308000000" "0001" "01" "53" "10" "60000007" "0a"
                       "2e2f646576696e663131\n");

    // Two syncs plus UI mode, initiator, vendor data and a 16-byte digest, written as binary to a
    // file.
    Result bin = Run("san encode --server-id srv --sync 206:7:./contacts --sync 210:6:./calendar --ui-mode 2 "
                     "--initiator user --vendor cafe --digest 00112233445566778899aabbccddeeff -o '" +
                     Path("san.bin") + "'");
    ASSERT_EQ(bin.code, 0) << bin.err;
    // Expected size: 25 fixed bytes, plus 3 for "srv", plus 5 for each sync and its 10-character
    // URI, plus 2 vendor bytes from "cafe".
    EXPECT_EQ(ReadFile(Path("san.bin")).size(), 25u + 3 + (5 + 10) + (5 + 10) + 2);

    Result text = Run("san decode '" + Path("san.bin") + "'");
    ASSERT_EQ(text.code, 0) << text.err;
    for (const char* line : {"ui mode           2 (informative)", "initiator         0 (user)",
                             "sync 1 type       210 (refresh sync from the server)", "sync 1 uri        \"./calendar\"",
                             "vendor data       2 bytes: cafe", "digest            00112233445566778899aabbccddeeff"}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
    }

    // Decoding reads the package from standard input and reports it as JSON; with `--initiator
    // user`, `serverInitiated` must be false.
    Result json = Run("san decode --json", Path("san.bin"));
    ASSERT_EQ(json.code, 0) << json.err;
    auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["serverId"], "srv");
    EXPECT_EQ(j["syncs"].size(), 2u);
    EXPECT_EQ(j["syncs"][0]["contentType"], 7);
    EXPECT_EQ(j["syncs"][1]["uri"], "./calendar");
    EXPECT_EQ(j["vendorData"], "cafe");
    EXPECT_EQ(j["serverInitiated"], false);
}

TEST_F(HostCli, SanRefusesBadValuesAndPackages) {
    // 24 zero bytes, one short of the 25-byte fixed part counted above, so decoding must refuse
    // it.
    WriteFile(Path("short.bin"), std::string(24, '\0'));
    // Refusals in order: an unsupported sync type, an unsupported content type, an empty URI, an
    // unsupported version, a digest that is too short, a package that is too short, and `--hex`
    // decode with nothing on standard input.
    for (std::string args : {std::string("san encode --server-id S --sync 211:7:x --hex"),
                             std::string("san encode --server-id S --sync 206:5:x --hex"),
                             std::string("san encode --server-id S --sync 206:7: --hex"),
                             std::string("san encode --server-id S --sync 206:7:x --version 13 --hex"),
                             std::string("san encode --server-id S --sync 206:7:x --digest 00 --hex"),
                             "san decode '" + Path("short.bin") + "'",
                             std::string("san decode --hex")}) {
        Result r = Run(args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_EQ(r.ErrLines(), 1) << args << ": " << r.err;
    }
}

// A .dbx file written by hand: anchor "A1" and two records.
std::string Dbx(bool truncated) {
    std::string b;
    // Writes a 32-bit integer least significant byte first.
    auto i32 = [&b](int v) {
        for (int k = 0; k < 4; ++k) b += static_cast<char>((static_cast<unsigned>(v) >> (8 * k)) & 0xff);
    };
    // A length-prefixed string followed by a NUL byte that the prefix does not count.
    auto str = [&](const std::string& s) {
        i32(static_cast<int>(s.size()));
        b += s;
        b += '\0';
    };
    i32(2);
    str("A1");
    i32(17);
    str("uid-1");
    i32(3);
    b += "abc";
    i32(0);
    i32(18);
    str("uid-2");
    i32(4);
    b += "defg";
    str("folder");
    // Dropping 12 bytes removes the 11-byte "folder" field (4 + 6 + 1) and the last byte of
    // "defg", so only the first record remains complete.
    return truncated ? b.substr(0, b.size() - 12) : b;
}

TEST_F(HostCli, StoreDumpTableAndJson) {
    WriteFile(Path("SyncMLDB_CT.dbx"), Dbx(false));
    Result table = Run("store dump '" + Path("SyncMLDB_CT.dbx") + "'");
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("anchor: A1"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("handle"), std::string::npos);
    // The table row for handle 18 shows its parent folder, data length 4 and state.
    EXPECT_NE(table.out.find("18           uid-2  folder  4          1 (synced)"), std::string::npos) << table.out;

    Result json = Run("store dump --json --data '" + Path("SyncMLDB_CT.dbx") + "'");
    ASSERT_EQ(json.code, 0) << json.err;
    auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["anchor"], "A1");
    ASSERT_EQ(j["items"].size(), 2u);
    EXPECT_EQ(j["items"][0]["handle"], 17);
    EXPECT_EQ(j["items"][0]["parent"], "");
    EXPECT_EQ(j["items"][1]["parent"], "folder");
    EXPECT_EQ(j["items"][1]["length"], 4);
    EXPECT_EQ(j["items"][1]["data"], "defg");
    EXPECT_EQ(j["damaged"], false);
}

// A cut file still gives its readable part as JSON on standard output and reports the damage on
// standard error, with exit code 1.
TEST_F(HostCli, StoreDumpOfDamagedOrMissingFile) {
    WriteFile(Path("cut.dbx"), Dbx(true));
    Result cut = Run("store dump --json '" + Path("cut.dbx") + "'");
    EXPECT_EQ(cut.code, 1);
    EXPECT_EQ(cut.ErrLines(), 1);
    EXPECT_NE(cut.err.find("1 complete records"), std::string::npos) << cut.err;
    auto j = nlohmann::json::parse(cut.out);
    EXPECT_EQ(j["damaged"], true);
    EXPECT_EQ(j["items"].size(), 1u);

    Result missing = Run("store dump '" + Path("none.dbx") + "'");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.ErrLines(), 1);
    EXPECT_NE(missing.err.find("no such store file"), std::string::npos);
}

}  // namespace
