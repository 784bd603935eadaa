// `syncml-host config` and the set-ups that `sync NAME` and `serve NAME` run:
// the file written (mode 0600, no password), the round trip through add,
// list, show and remove, options of the command line winning over a set-up,
// and the refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/config/host_config.h"
#include "run_tool.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using syncml::host::test::RunTool;
using syncml::host::test::ToolResult;
using syncml::test::ReadFile;
using syncml::test::WriteFile;

// Each test points XDG_CONFIG_HOME into its own temporary home, so the tool reads and writes a
// config file there and never the user's own.
class ConfigCli : public ::testing::Test {
protected:
    void SetUp() override {
        // Only a value that is set is saved; an empty one cannot be told apart from an unset one.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        setenv("XDG_CONFIG_HOME", (home_.root() / "config").c_str(), 1);
    }
    void TearDown() override {
        // Restores the environment for later tests. A variable that was unset, or set to an empty
        // string, ends up unset.
        if (saved_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    }
    ToolResult Run(const std::string& args) { return RunTool(home_.root(), args); }
    // Wraps a path in single quotes for the shell command line.
    std::string Quoted(const fs::path& p) const { return std::string(1, '\'').append(p.string()).append(1, '\''); }
    // The location the tool is expected to use under XDG_CONFIG_HOME.
    fs::path ConfigFile() const { return home_.root() / "config" / "syncml-host" / "config"; }

    syncml::test::TempHome home_;
    std::string saved_;
};

TEST_F(ConfigCli, AddListShowRemoveRoundTrip) {
    ToolResult r = Run("config add phone1 sync --phone tcp:127.0.0.1:9 --data " + Quoted(home_.root() / "pc") +
                       " --datastore contacts --datastore calendar --timeout 5");
    ASSERT_EQ(r.code, 0) << r.err;
    r = Run("config add lan serve --data srv --bind 127.0.0.1 --port 0 --user me --password-file pw");
    ASSERT_EQ(r.code, 0) << r.err;
    struct stat st{};
    ASSERT_EQ(stat(ConfigFile().c_str(), &st), 0);
    // Only the owner may read or write the file; any group or other permission bit fails this
    // check.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The file is what the documentation shows: sections, command, one line per value.
    syncml::host::HostConfig config;
    std::string error;
    // The written file is read back with the library parser, so the format the tool writes and the
    // format it reads must agree.
    ASSERT_TRUE(syncml::host::ParseConfig(ReadFile(ConfigFile()), config, error)) << error;
    ASSERT_EQ(config.entries.size(), 2u);
    const auto* phone = config.Find("phone1");
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->command, "sync");
    // Values keep the command-line order, and a repeated option gives one entry per value.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"phone", "tcp:127.0.0.1:9"}, {"data", (home_.root() / "pc").string()}, {"datastore", "contacts"},
        {"datastore", "calendar"},   {"timeout", "5"}};
    EXPECT_EQ(phone->values, expected);
    // Relative paths are kept absolute: a service does not run in this folder.
    const auto* lan = config.Find("lan");
    ASSERT_NE(lan, nullptr);
    // "srv" and "pw" were given as relative paths but must be stored beginning with '/'.
    for (const auto& [key, value] : lan->values) {
        if (key == "data" || key == "password-file") {
            EXPECT_EQ(value.front(), '/') << key;
        }
    }

    r = Run("config list");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("phone1\tsync\tphone=tcp:127.0.0.1:9"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lan\tserve\t"), std::string::npos) << r.out;
    r = Run("config show phone1 --json");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["command"], "sync");
    // One option for each of the five values written by the first add.
    EXPECT_EQ(j["options"].size(), 5u);

    // Adding again replaces.
    ASSERT_EQ(Run("config add phone1 sync --phone usb:0 --data d").code, 0);
    // After the second add, no "datastore" line remains, so an add replaces the whole set-up
    // instead of merging into it.
    EXPECT_EQ(Run("config show phone1").out.find("datastore"), std::string::npos);
    ASSERT_EQ(Run("config remove phone1").code, 0);
    r = Run("config show phone1");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no set-up named phone1"), std::string::npos) << r.err;
    // Removing one set-up leaves the other one intact.
    EXPECT_NE(Run("config show lan").out.find("command = serve"), std::string::npos);
}

TEST_F(ConfigCli, CommandLineOptionsWinOverTheSetUp) {
    ASSERT_EQ(Run("config add p sync --phone tcp:127.0.0.1:1 --data d --profile nokia").code, 0);
    // The set-up's own profile is used ...
    ToolResult r = Run("sync p");
    // The set-up's unknown profile is used and refused before any connection is tried.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("unknown profile 'nokia'"), std::string::npos) << r.err;
    // ... unless the command line gives one.
    r = Run("sync p --profile list");
    // `list` only prints the profiles and exits 0, so the set-up's phone is never contacted.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("originator"), std::string::npos);
    r = Run("sync p --profile originator");
    EXPECT_EQ(r.code, 1);
    // The failure to reach port 1 shows that the command line's profile replaced the set-up's and
    // that the set-up's phone address was still used.
    EXPECT_NE(r.err.find("cannot connect to 127.0.0.1:1"), std::string::npos) << r.err;

    // serve: the set-up's folder with the command line's address check.
    ASSERT_EQ(Run("config add s serve --data srv --bind 10.1.2.3").code, 0);
    // A non-loopback bind address without a user or password is refused. The message must contain
    // the data folder resolved against the test process's current folder.
    r = Run("serve s");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("refusing to listen on 10.1.2.3 without credentials"), std::string::npos) << r.err;
    // The set-up's folder, made absolute when it was added.
    EXPECT_NE(r.err.find((fs::current_path() / "srv").string()), std::string::npos) << r.err;
}

TEST_F(ConfigCli, RefusalsLeaveTheFileAlone) {
    ASSERT_EQ(Run("config add keep sync --phone usb:0 --data d").code, 0);
    const std::string before = ReadFile(ConfigFile());
    // Each pair is a command and the text its single error line must contain; none of them may
    // change the file.
    const std::pair<std::string, std::string> cases[] = {
        {"config add p serve --data d --user u --password s3cret", "a password is not kept in the config"},
        {"config add ../p sync --phone usb:0", "not a set-up name"},
        {"config add p demo --data d", "sync|serve"},
        {"config add p sync --timeout 0", "--timeout"},
        {"config add p sync --no-such-option 1", "no-such-option"},
        {"config add p sync other", "does not name another set-up"},
        {"config remove nothing", "no set-up named nothing"},
        {"sync nothing", "no set-up named nothing"},
        {"serve keep", "keep is a set-up of sync, not of serve"},
    };
    for (const auto& [args, message] : cases) {
        ToolResult r = Run(args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_EQ(r.ErrLines(), 1) << args << "\n" << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << args << "\n" << r.err;
        // The password given on the command line must never appear in an error.
        EXPECT_EQ(r.err.find("s3cret"), std::string::npos);
        EXPECT_EQ(ReadFile(ConfigFile()), before) << args;
    }
}

TEST_F(ConfigCli, AFileEditedByHandIsCheckedLineByLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"[a]\ncommand = sync\npassword = x\n", "line 3: a password is not kept"},
        {"phone = usb:0\n", "line 1: a value before the first [NAME]"},
        {"[a]\nphone = usb:0\n", "[a]: no command"},
        {"[a]\ncommand = sync\n[a]\ncommand = sync\n", "line 3: [a] is there twice"},
        {"[a\n", "line 1: a section needs a closing ]"},
        {"[a]\ncommand = demo\n", "line 2: command is sync or serve"},
        {"[a]\ncommand = sync\nPhone = x\n", "line 3: not a key"},
        {"[a]\ncommand = sync\njust words\n", "line 3: expected KEY = VALUE"},
        {std::string(5000, '#') + "\n", "line 1: longer than 4096 bytes"},
    };
    // The parser is checked on its own: each text must be refused with the line number or section
    // named in its message.
    for (const auto& [text, message] : cases) {
        syncml::host::HostConfig config;
        std::string error;
        EXPECT_FALSE(syncml::host::ParseConfig(text, config, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << "\n" << error;
    }
    // The tool names the file and the line, and runs nothing.
    fs::create_directories(ConfigFile().parent_path());
    WriteFile(ConfigFile(), "# mine\n[a]\ncommand = sync\nphone = usb:0\npassword = x\n");
    ToolResult r = Run("sync a --data d");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(ConfigFile().string() + ": config line 5"), std::string::npos) << r.err;
}

}  // namespace
