// The conventions of a Linux tool: --version, -v/-q, manual pages and bash
// completion made from the same definitions as --help, and what
// `cmake --install` puts where.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "run_tool.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using syncml::host::test::RunTool;
using syncml::test::ReadFile;

// Sub-commands whose own manual pages, --help output and installed page files are checked one by
// one; each must have a page named syncml-host-<name>.1.
const char* const kCommands[] = {"convert", "san", "store", "demo", "serve", "sync", "phone",
                                 "config", "sessions", "show", "report"};

// Collects every long option name in text; dash is given once and doubled, so "-" makes the
// pattern "--([a-z][a-z0-9-]*)". For "use --phone-id X or --Json" it yields {"phone-id"}: a name
// must start with a lowercase letter, and the set drops repeats.
std::set<std::string> LongOptions(const std::string& text, const std::string& dash) {
    std::set<std::string> names;
    const std::regex option(dash + dash + "([a-z][a-z0-9-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it) {
        // Group 1 is the name without its leading dashes.
        names.insert((*it)[1]);
    }
    return names;
}

// A manual page's text with roff's escaped hyphens (\\-) as plain ones.
std::string Plain(std::string page) {
    // Erases only the backslash, and the next search starts at the same index, now the kept
    // hyphen. Example: "\-\-version" becomes "-\-version", then "--version".
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) page.erase(at, 1);
    return page;
}

// Runs a shell command line; its exit code.
int Shell(const std::string& command) {
    // std::system gives a wait status rather than an exit code; a shell that did not exit normally
    // (a signal, say) is reported as -1.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets a fresh temporary home; built_ is the tool's folder in the build tree, where the
// generated manual pages and completion script are read.
class Conventions : public ::testing::Test {
protected:
    syncml::test::TempHome home_;
    const fs::path built_ = fs::path(SYNCML_BINARY_DIR) / "tools" / "syncml-host";
};

TEST_F(Conventions, VersionAndVerbosityFlags) {
    // --version writes exactly the name, one space, the version and a newline to standard output.
    auto r = RunTool(home_.root(), "--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("syncml-host ") + SYNCML_HOST_VERSION + "\n");
    r = RunTool(home_.root(), "-v -q demo");
    // The usage error exits with 2, apart from the 1 that a failed run gives below.
    EXPECT_EQ(r.code, 2) << "-v and -q exclude each other";
    // -q leaves errors alone and drops the progress; it may follow the sub-command.
    r = RunTool(home_.root(), "demo --data '" + (home_.root() / "d").string() + "' -q");
    EXPECT_EQ(r.code, 0) << r.err;
    // Nothing on standard error once -q drops the progress, while the summary still reaches
    // standard output.
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Summary for"), std::string::npos);
    // A store file that does not exist: exit 1 and exactly one error line, which -q does not
    // suppress.
    r = RunTool(home_.root(), "-q store dump '" + (home_.root() / "missing.dbx").string() + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
}

// A bind that fails says why, in the system's words.
TEST_F(Conventions, ABindFailureGivesTheSystemsReason) {
    // 192.0.2.1 is a documentation address: not this machine's.
    auto r = RunTool(home_.root(), "serve --data '" + (home_.root() / "pc").string() +
                                       "' --port 0 --bind 192.0.2.1 --insecure-no-auth");
    EXPECT_EQ(r.code, 1);
    // The expected text comes from strerror, so it matches the system's wording whatever that is.
    EXPECT_NE(r.err.find(std::string("cannot listen on 192.0.2.1:0: ") + std::strerror(EADDRNOTAVAIL)),
              std::string::npos)
        << r.err;
}

// -v prints every progress step; each direction counts from 1 up to its own
// total (the count of the second direction once ran on from the first's).
TEST_F(Conventions, VerboseProgressCountsEachDirectionAgainstItsOwnTotal) {
    auto r = RunTool(home_.root(), "-v demo --data '" + (home_.root() / "d").string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    // Groups: 1 the datastore, 2 the current count, 3 the total, 4 the direction.
    const std::regex step("(contacts|calendar): item ([0-9]+)/([0-9]+) (from|to) the phone");
    std::map<std::string, int> last;  // datastore and direction: the last count seen
    int steps = 0;
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), step); it != std::sregex_iterator(); ++it) {
        // Key such as "contacts from" or "calendar to", so each direction of each datastore is
        // checked on its own.
        const std::string key = (*it)[1].str() + " " + (*it)[4].str();
        const int current = std::stoi((*it)[2]), total = std::stoi((*it)[3]);
        EXPECT_LE(current, total) << it->str();
        // last[key] is 0 on first sight (map operator[]), so a first step must be 1. Later steps
        // go up by one or restart at 1; "contacts: item 3/5 to the phone" passes only after 2/5 or
        // as a restart.
        EXPECT_TRUE(current == last[key] + 1 || current == 1) << it->str() << " after " << last[key];
        last[key] = current;
        ++steps;
    }
    // Both contacts directions must have printed at least one step.
    EXPECT_TRUE(last.count("contacts from") && last.count("contacts to")) << r.err;
    EXPECT_GE(steps, 4);
}

// Every option --help shows is on the manual page and in the completion
// script, and a page names no option the program does not take.
TEST_F(Conventions, ManPagesAndCompletionFollowHelp) {
    // The completion script is generated into the build tree; an empty read stops the test before
    // every option check below fails on it.
    const std::string completion = ReadFile(built_ / "syncml-host.bash");
    ASSERT_FALSE(completion.empty());
    // The top page, with hyphens unescaped so "--version" can be found as plain text.
    const std::string top = Plain(ReadFile(built_ / "man" / "syncml-host.1"));
    for (const char* option : {"version", "verbose", "quiet"}) {
        EXPECT_NE(top.find("--" + std::string(option)), std::string::npos) << option;
    }
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        // One page per sub-command, also unescaped.
        const std::string page = Plain(ReadFile(built_ / "man" / ("syncml-host-" + std::string(command) + ".1")));
        ASSERT_FALSE(page.empty());
        // The top page must refer to each sub-command's page by name.
        EXPECT_NE(top.find(std::string("syncml-host-") + command), std::string::npos);
        auto help = RunTool(home_.root(), std::string(command) + " --help");
        ASSERT_EQ(help.code, 0);
        std::string helpText = help.out;
        // The options of nested commands (san encode, store dump, ...) are on the page too.
        for (const char* nested : {"encode", "decode", "dump", "add", "list", "show", "remove"}) {
            // Nested names that this command lacks give a non-zero exit and are skipped; those it
            // has add their options to the text checked.
            auto more = RunTool(home_.root(), std::string(command) + " " + nested + " --help");
            if (more.code == 0) helpText += more.out;
        }
        // Every long option from the command's --help and its nested commands' --help.
        const auto inHelp = LongOptions(helpText, "-");
        EXPECT_FALSE(inHelp.empty());
        for (const std::string& name : inHelp) {
            EXPECT_NE(page.find("--" + name), std::string::npos) << "--" << name << " is not on the page";
            EXPECT_NE(completion.find("--" + name), std::string::npos) << "--" << name << " is not completed";
        }
        // The other direction: every option the page names must be in the help text, with --help
        // as the one exception.
        for (const std::string& name : LongOptions(page, "-")) {
            EXPECT_TRUE(inHelp.count(name) || name == "help") << "the page has --" << name << " that --help has not";
        }
    }
}

TEST_F(Conventions, CompletionCompletesCommandsAndOptions) {
    const fs::path script = built_ / "syncml-host.bash";
    const fs::path out = home_.root() / "completed";
    // words fills COMP_WORDS as bash would, current is the index of the word being completed, and
    // expected is COMPREPLY joined by spaces. In "syncml-host -q serve --tls-c" the word is at
    // index 3, after the global -q.
    struct Case {
        const char* words;
        int current;
        const char* expected;
    } cases[] = {
        {"syncml-host sy", 1, "sync"},
        {"syncml-host sync --ph", 2, "--phone --phone-id"},
        {"syncml-host -q serve --tls-c", 3, "--tls-cert"},
        {"syncml-host san enc", 2, "encode"},
        {"syncml-host san encode --server-", 3, "--server-id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Sources the script, sets the completion variables by hand, calls _syncml_host and writes
        // the replies to a file; words is inserted unquoted, so bash splits it into array
        // elements.
        const std::string command = "bash -c 'source \"" + script.string() + "\"; COMP_WORDS=(" + c.words +
                                    "); COMP_CWORD=" + std::to_string(c.current) +
                                    "; _syncml_host; echo \"${COMPREPLY[*]}\"' >'" + out.string() + "'";
        ASSERT_EQ(Shell(command), 0);
        // echo ends the replies with one newline.
        EXPECT_EQ(ReadFile(out), std::string(c.expected) + "\n");
    }
}

TEST_F(Conventions, InstallPutsEveryFileUnderTheUsualPrefixes) {
    const fs::path root = home_.root() / "destdir";
    // DESTDIR stages the install under the temporary root; only the host component is installed,
    // and its listing is discarded.
    const std::string command = "DESTDIR='" + root.string() + "' '" + SYNCML_CMAKE_COMMAND + "' --install '" +
                                SYNCML_BINARY_DIR + "' --component host >/dev/null";
    ASSERT_EQ(Shell(command), 0);
    // relative_path drops the leading "/", so a prefix of /usr/local lands at <root>/usr/local.
    const fs::path usr = root / fs::path(SYNCML_INSTALL_PREFIX).relative_path();
    // The binary's path as it will be on the target, without DESTDIR, since the unit files name it
    // that way.
    const std::string bin = std::string(SYNCML_INSTALL_PREFIX) + "/bin/syncml-host";
    EXPECT_TRUE(fs::is_regular_file(usr / "bin" / "syncml-host"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share" / "man" / "man1" / "syncml-host.1"));
    for (const char* command : kCommands) {
        EXPECT_TRUE(fs::is_regular_file(usr / "share" / "man" / "man1" / ("syncml-host-" + std::string(command) + ".1")))
            << command;
    }
    EXPECT_TRUE(fs::is_regular_file(usr / "share" / "bash-completion" / "completions" / "syncml-host"));
    // systemd user units.
    const fs::path units = usr / "lib" / "systemd" / "user";
    const std::string serve = ReadFile(units / "syncml-host-serve@.service");
    // A template unit: %i, the instance name, is passed as serve's argument.
    EXPECT_NE(serve.find("ExecStart=" + bin + " serve %i\n"), std::string::npos) << serve;
    EXPECT_NE(serve.find("After=network-online.target"), std::string::npos);
    EXPECT_NE(serve.find("Restart=on-failure"), std::string::npos) << "binds once the address exists";
    // The sync unit runs the tool with -q, so only errors reach the journal.
    EXPECT_NE(ReadFile(units / "syncml-host-sync@.service").find("ExecStart=" + bin + " -q sync %i\n"),
              std::string::npos);
    // The sync timer must have a calendar schedule.
    EXPECT_NE(ReadFile(units / "syncml-host-sync@.timer").find("OnCalendar="), std::string::npos);
}

}  // namespace
