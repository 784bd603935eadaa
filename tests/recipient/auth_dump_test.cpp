// With diagnostics on, whole sessions in which the phone gives credentials leave no credential
// in any dump or log: not the Basic text, not an MD5 digest, not the password, in the XML
// text dumps and the WBXML byte dumps alike.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../scenarios/scenario_support.h"
#include "platform/diagnostics.h"

namespace fs = std::filesystem;
using namespace syncml::scenario;
using syncml::sim::Codec;
using syncml::sim::Credentials;

namespace {

// The Data of every Cred in the texts the phone sent.
std::vector<std::string> SentCredentials(const syncml::sim::SimulatedPhone& phone) {
    std::vector<std::string> out;
    for (const auto& m : phone.Log().messages) {
        if (!m.fromPhone) continue;
        const std::size_t cred = m.xml.find("<Cred>");
        if (cred == std::string::npos) continue;
        const std::size_t data = m.xml.find("<Data>", cred);
        const std::size_t end = m.xml.find("</Data>", data);
        if (data != std::string::npos && end != std::string::npos) out.push_back(m.xml.substr(data + 6, end - data - 6));
    }
    return out;
}

TEST(AuthDumps, NoCredentialInAnyDump) {
    struct Case { Codec codec; Credentials kind; bool expected; };
    const Case cases[] = {
        {Codec::Wbxml, Credentials::Basic, true},  {Codec::Xml, Credentials::Basic, true},
        {Codec::Wbxml, Credentials::Md5, true},    {Codec::Xml, Credentials::Md5, true},
        {Codec::Wbxml, Credentials::Basic, false},  // accepted unseen: still not dumped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec == Codec::Wbxml ? "WBXML " : "XML ") +
                     (c.kind == Credentials::Md5 ? "MD5" : "Basic") + (c.expected ? "" : ", no setting"));
        syncml::test::TempHome home;
        fs::create_directories(syncml::platform::DiagnosticsFolder());
        syncml::test::WriteFile(syncml::platform::DiagnosticsMarkerPath(), "");

        syncml::sim::SimulatedPhone phone;
        phone.Config().codec = c.codec;
        phone.Config().user = "guest";
        phone.Config().password = "s3cret-Pa55";
        phone.Config().credentials = c.kind;
        phone.AddDatastore("./contacts", "text/x-vcard", "2.1").Add(Card("Card"));
        Agent agent;
        if (c.expected) agent.SetAuthentication("guest", "s3cret-Pa55", CSyncMLAgent::SYNCML_AUTH_ANY);
        ASSERT_EQ(RunSession(agent, phone, Entry::Read), 1);

        std::vector<std::string> secrets = SentCredentials(phone);
        // MD5 is challenged first (the agent had no nonce), then accepted: two tries.
        ASSERT_EQ(secrets.size(), c.expected && c.kind == Credentials::Md5 ? 2u : 1u);
        secrets.push_back("s3cret-Pa55");
        int textDumps = 0;
        int redacted = 0;
        for (const auto& entry : fs::recursive_directory_iterator(syncml::platform::DiagnosticsFolder())) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = syncml::test::ReadFile(entry.path());
            for (const std::string& secret : secrets) {
                EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
            }
            if (entry.path().extension() == ".txt") ++textDumps;
            if (bytes.find("<Data>[credential removed]</Data>") != std::string::npos) ++redacted;
        }
        // The dumps were written, and those of the phone's first messages show the removal.
        EXPECT_GE(textDumps, 4);
        EXPECT_EQ(redacted, static_cast<int>(secrets.size()) - 1);
    }
}

}  // namespace
