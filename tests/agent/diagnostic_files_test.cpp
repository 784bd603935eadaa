/*
 * Checks the diagnostic output: dump and log files appear only when both the marker file and the
 * diagnostics folder exist. The fixture gives each test a temporary state folder and can switch
 * diagnostics on with or without that folder. Further cases check that dumps replace their file
 * while logs append, that written files carry owner-only permissions, and how the dump counters
 * start and reset. The last two tests cover hiding credential data, both in XML text and in binary
 * copies of a message.
 */
#include "agent/diagnostic_files.h"

#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/diagnostics.h"
#include "support/temp_home.h"

namespace syncml::agent {
namespace {

namespace fs = std::filesystem;

class DiagnosticFiles : public ::testing::Test {
protected:
    // Creates the marker file, and optionally the diagnostics folder, inside the temporary state
    // folder.
    void SwitchOn(bool withFolder) {
        fs::create_directories(home_.state() / "syncml");
        test::WriteFile(platform::DiagnosticsMarkerPath(), "");
        if (withFolder) fs::create_directories(platform::DiagnosticsFolder());
    }
    // Every file below the temporary state folder, the marker file excepted.
    std::vector<fs::path> WrittenFiles() const {
        std::vector<fs::path> files;
        if (!fs::exists(home_.state())) return files;
        for (const auto& e : fs::recursive_directory_iterator(home_.state())) {
            // The marker is left out so that only files written by the library are counted.
            if (e.is_regular_file() && e.path().filename() != "PleaseLogSyncML.txt") files.push_back(e.path());
        }
        return files;
    }
    test::TempHome home_;
    platform::SystemEnvironment env_;
};

TEST_F(DiagnosticFiles, NothingIsWrittenWithoutTheMarkerOrTheFolder) {
    fs::create_directories(platform::DiagnosticsFolder());  // folder present, marker absent
    // With diagnostics off DumpPath returns an empty path, and writing or logging with it produces
    // no file.
    EXPECT_EQ(DumpPath(env_, "Agent.log"), "");
    WriteDumpFile(DumpPath(env_, "SyncMLWriteMsg_%d.bin", 1), "abc", 3, true);
    LogAgentError(env_, "ERROR (CSyncMLAgent::WriteMsg) : wbxml.XMLToWBXML");
    EXPECT_TRUE(WrittenFiles().empty());

    fs::remove_all(platform::DiagnosticsFolder());
    SwitchOn(false);  // marker present, folder absent: the library never creates it
    EXPECT_EQ(DumpPath(env_, "Agent.log"), "");
    LogAgentError(env_, "x");
    EXPECT_TRUE(WrittenFiles().empty());
    EXPECT_FALSE(fs::exists(platform::DiagnosticsFolder()));
}

TEST_F(DiagnosticFiles, DumpsReplaceAndLogsAppendOneElementPerLine) {
    SwitchOn(true);
    const std::string path = DumpPath(env_, "SyncMLReadMsg_%d.txt", 7);
    EXPECT_EQ(fs::path(path).filename(), "SyncMLReadMsg_7.txt");

    // Replacing a longer file with three bytes must leave no tail of the old content, and embedded
    // zero bytes are written as they are.
    WriteDumpFile(path, "first-longer", 12, true);
    WriteDumpFile(path, std::string("a\0b", 3).data(), 3, true);
    EXPECT_EQ(test::ReadFile(path), std::string("a\0b", 3));
    WriteDumpFile(path, "ignored", 0, true);  // a count below 1 writes nothing
    EXPECT_EQ(test::ReadFile(path), std::string("a\0b", 3));

    const std::string log = DumpPath(env_, "Agent.log");
    AppendLogText(log, "<A><B>x</B></A>", false);
    AppendLogText(log, "second", false);
    // Adjacent tags are split by CRLF and each entry ends with a zero byte and a newline: 19 bytes
    // of markup plus 2, then 8 for "second", gives 29.
    EXPECT_EQ(test::ReadFile(log), std::string("<A>\r\n<B>x</B>\r\n</A>\0\nsecond\0\n", 29));
    // A true flag truncates the log before appending.
    AppendLogText(log, "only", true);
    EXPECT_EQ(test::ReadFile(log), std::string("only\0\n", 6));
}

TEST_F(DiagnosticFiles, FilesAreReadableByTheUserOnly) {
    SwitchOn(true);
    WriteDumpFile(DumpPath(env_, "SyncMLWriteMsg_%d.bin", 1), "abc", 3, true);
    LogAgentError(env_, "line");
    const auto files = WrittenFiles();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& f : files) {
        struct stat st{};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        // Only the permission bits are compared: read and write for the owner, nothing for group
        // or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
}

TEST_F(DiagnosticFiles, CountersStartAtOneAndReset) {
    // Both dump counters start at 1 and return to 1 on reset.
    EXPECT_EQ(env_.readDumps, 1);
    EXPECT_EQ(env_.writeDumps, 1);
    env_.readDumps = 5;
    env_.writeDumps = 9;
    env_.ResetDumpCounters();
    EXPECT_EQ(env_.readDumps, 1);
    EXPECT_EQ(env_.writeDumps, 1);
}

// Only the text of a Data element inside a Cred is replaced with kRedacted; tags, other Data
// elements and the rest of the text are kept.
TEST(RedactCredentials, ReplacesOnlyCredentialData) {
    struct Case { std::string in; std::string out; };
    const std::string R = kRedacted;
    const Case cases[] = {
        {"<SyncHdr><Cred><Meta><Type>syncml:auth-basic</Type></Meta><Data>dXNlcjpwYXNz</Data></Cred></SyncHdr>",
         "<SyncHdr><Cred><Meta><Type>syncml:auth-basic</Type></Meta><Data>" + R + "</Data></Cred></SyncHdr>"},
        {"<Item><Data>BEGIN:VCARD</Data></Item>", "<Item><Data>BEGIN:VCARD</Data></Item>"},
        {"<Cred><Data>a</Data></Cred><Item><Data>keep</Data></Item><Cred><Data>b</Data></Cred>",
         "<Cred><Data>" + R + "</Data></Cred><Item><Data>keep</Data></Item><Cred><Data>" + R + "</Data></Cred>"},
        {"<Cred><Data>truncated", "<Cred><Data>" + R},
        {"<Cred></Cred><Data>x</Data>", "<Cred></Cred><Data>x</Data>"},
        {"", ""},
        // Other spellings of the same elements: white space before '>', attributes (with a
        // '>' inside a quoted value), name space prefixes, an end tag with white space.
        {"<Cred ><Data >s1</Data ></Cred >", "<Cred ><Data >" + R + "</Data ></Cred >"},
        {"<Cred\txmlns=\"syncml:SYNCML1.2\"><Data\nx=\"a>b\">s2</Data></Cred>",
         "<Cred\txmlns=\"syncml:SYNCML1.2\"><Data\nx=\"a>b\">" + R + "</Data></Cred>"},
        {"<s:Cred xmlns:s='syncml:SYNCML1.1'><s:Meta/><s:Data>s3</s:Data></s:Cred>",
         "<s:Cred xmlns:s='syncml:SYNCML1.1'><s:Meta/><s:Data>" + R + "</s:Data></s:Cred>"},
        // A CDATA section or a comment holding an end tag does not end the data early.
        {"<Cred><Data><![CDATA[s4</Data>s5]]></Data></Cred>", "<Cred><Data>" + R + "</Data></Cred>"},
        {"<Cred><!-- </Cred> --><Data>s6</Data></Cred>", "<Cred><!-- </Cred> --><Data>" + R + "</Data></Cred>"},
        // An unterminated Data ends with its Cred; an empty Data or one of another name is no credential.
        {"<Cred><Data>s7</Cred><Data>keep</Data>", "<Cred><Data>" + R + "</Cred><Data>keep</Data>"},
        {"<Cred><Data/><Datum>keep</Datum></Cred>", "<Cred><Data/><Datum>keep</Datum></Cred>"},
        {"<Credential><Data>keep</Data></Credential>", "<Credential><Data>keep</Data></Credential>"},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactCredentials(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace syncml::agent

namespace syncml::agent {
namespace {

TEST(MaskSecrets, CredentialDataIsMaskedInBinaryCopies) {
    const std::string xml = "<SyncHdr><Cred><Meta><Format>b64</Format></Meta><Data>c2VjcmV0OnB3</Data></Cred>"
                            "</SyncHdr><Cred><Data></Data></Cred>";
    // Only non-empty Data text found inside a Cred counts as a secret, so the empty second Cred
    // adds nothing.
    const auto secrets = CredentialSecrets(xml);
    ASSERT_EQ(secrets, std::vector<std::string>{"c2VjcmV0OnB3"});
    // A WBXML-like byte string holding the secret twice as inline strings.
    const std::string wire = std::string("\x4E\x4F\x03", 3) + "c2VjcmV0OnB3" + std::string("\x00\x01\x03", 3) +
                             "c2VjcmV0OnB3" + std::string("\x00", 1);
    const std::string masked = MaskSecrets(wire.data(), static_cast<int>(wire.size()), secrets);
    // Each occurrence is overwritten in place with asterisks, so the masked copy keeps the input's
    // length.
    EXPECT_EQ(masked.size(), wire.size());
    EXPECT_EQ(masked.find("c2VjcmV0OnB3"), std::string::npos);
    // The first secret starts after the three leading bytes and is 12 characters long.
    EXPECT_EQ(masked.substr(3, 12), std::string(12, '*'));
    // With no secrets the input comes back unchanged.
    EXPECT_EQ(MaskSecrets("abc", 3, {}), "abc");
}

}  // namespace
}  // namespace syncml::agent
