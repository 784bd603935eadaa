// The session history: what demo leaves (mode, counts, items each way by
// name), `sessions` and `show`, the bounds (count, size, names kept) and
// records that cannot be read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <map>
#include <string>

#include "core/history/session_history.h"
#include "run_tool.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using syncml::host::test::RunTool;
using syncml::host::test::ToolResult;
using syncml::test::ReadFile;
using syncml::test::WriteFile;

class History : public ::testing::Test {
protected:
    ToolResult Run(const std::string& args) { return RunTool(home_.root(), args); }
    // Data wraps the data path in single quotes so it reaches the command line as one quoted word,
    // even when it holds spaces; /tmp/h/pc becomes '/tmp/h/pc'.
    std::string Data() const { return std::string(1, '\'').append(data_.string()).append(1, '\''); }
    // Sessions parses the JSON printed by `sessions --json` with exceptions off (the false
    // argument). Output that is not JSON gives a discarded value, so the size checks that follow
    // fail instead of the test throwing.
    json Sessions() {
        ToolResult r = Run("sessions --json --data " + Data());
        EXPECT_EQ(r.code, 0) << r.err;
        return json::parse(r.out, nullptr, false);
    }

    syncml::test::TempHome home_;
    // data_ is built from home_, which works only because home_ is declared first and members are
    // initialised in declaration order.
    fs::path data_ = home_.root() / "pc";
};

// Store finds the entry with the given name in a record's "datastores" array. When no entry
// matches, it returns a static null value, which stays valid after the return where a local would
// not.
const json& Store(const json& record, const std::string& name) {
    for (const json& d : record["datastores"]) {
        if (d["name"] == name) return d;
    }
    static const json none;
    return none;
}

// The first demo on a new data folder is a slow sync. The PC's three contacts go to the phone by
// file name, and the phone's two come back.
TEST_F(History, DemoSessionsAreRecordedItemByItem) {
    ASSERT_EQ(Run("-q demo --data " + Data()).code, 0);
    json all = Sessions();
    ASSERT_EQ(all.size(), 1u);
    const json& first = Store(all[0], "contacts");
    EXPECT_EQ(all[0]["command"], "demo");
    EXPECT_EQ(all[0]["ok"], true);
    EXPECT_EQ(all[0]["result"], "ok");
    EXPECT_EQ(first["mode"], "slow");
    EXPECT_EQ(first["toPhone"]["added"],
              json::array({"ada-lovelace.vcf", "alan-turing.vcf", "grace-hopper.vcf"}));
    EXPECT_EQ(first["fromPhone"]["count"]["added"], 2);  // the simulated phone's own contacts
    EXPECT_EQ(first["fromPhone"]["added"].size(), 2u);
    EXPECT_EQ(Store(all[0], "calendar")["ok"], true);
    // The record is kept as HistoryFolder(data_)/<id>.json, and its permission bits must be
    // exactly 0600, so only the owner can read or write it.
    struct stat st{};
    ASSERT_EQ(stat((syncml::host::HistoryFolder(data_) / (all[0]["id"].get<std::string>() + ".json")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A change and a deletion on the PC are named in the next record.
    WriteFile(data_ / "contacts" / "alan-turing.vcf",
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Turing;Alan\r\nTEL:+44 1\r\nEND:VCARD\r\n");
    // After one file is edited and one removed, the next demo runs two-way. The record names
    // exactly those two files, and its count object, compared whole, shows nothing came from the
    // phone.
    fs::remove(data_ / "contacts" / "grace-hopper.vcf");
    ASSERT_EQ(Run("-q demo --data " + Data()).code, 0);
    all = Sessions();
    ASSERT_EQ(all.size(), 2u);
    const json& second = Store(all[1], "contacts");
    EXPECT_EQ(second["mode"], "two-way");
    EXPECT_EQ(second["toPhone"]["changed"], json::array({"alan-turing.vcf"}));
    EXPECT_EQ(second["toPhone"]["deleted"], json::array({"grace-hopper.vcf"}));
    EXPECT_EQ(second["toPhone"]["added"], json::array());
    EXPECT_EQ(second["fromPhone"]["count"], json({{"added", 0}, {"changed", 0}, {"deleted", 0}}));

    // show: by id and as the last one, in words.
    ToolResult r = Run("show last --data " + Data());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("session " + all[1]["id"].get<std::string>() + " (demo, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("contacts: two-way, ok"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("PC -> phone:  0 added, 1 changed, 1 deleted"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    changed  alan-turing.vcf\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    deleted  grace-hopper.vcf\n"), std::string::npos) << r.out;
    // show with an id and --json must print exactly the object that sessions --json listed for
    // that id.
    r = Run("show " + all[0]["id"].get<std::string>() + " --json --data " + Data());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(json::parse(r.out), all[0]);
    // The plain listing starts each session's line with its id and two spaces. Its "2 to the
    // phone" is the second record's 1 changed plus 1 deleted.
    r = Run("sessions --data " + Data());
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(all[0]["id"].get<std::string>() + "  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("contacts(two-way: 2 to the phone, 0 from it)"), std::string::npos) << r.out;
}

// --dump: the messages of each session in a folder of their own.
TEST_F(History, DumpKeepsEachSessionsMessagesApart) {
    const fs::path dumps = home_.root() / "dumps";
    ASSERT_EQ(Run("-q demo --data " + Data() + " --dump '" + dumps.string() + "'").code, 0);
    std::map<std::string, std::size_t> files;  // folder name suffix: dump files in it
    for (const auto& session : fs::directory_iterator(dumps)) {
        const std::string name = session.path().filename().string();
        // The search starts at index 9, past the dash at index 8, so it finds the dash that ends
        // the time stamp. For "20270115-080005-contacts" that dash is at 15, and the label is
        // "contacts".
        const std::string label = name.substr(name.find('-', 9) + 1);  // after YYYYMMDD-HHMMSS-
        for (const auto& f : fs::directory_iterator(session.path() / "syncml" / "SyncML")) {
            // Only regular files are counted, but operator[] creates the label's entry even when
            // it adds zero.
            files[label] += f.is_regular_file() ? 1 : 0;
        }
    }
    EXPECT_GT(files["contacts"], 0u);
    EXPECT_GT(files["calendar"], 0u);
    // files["contacts"] and files["calendar"] create their entries when looked up, so a size of
    // two also means no folder had any other label.
    EXPECT_EQ(files.size(), 2u) << "one folder per session";
}

// Each refusal must exit with code 1 and name its cause on stderr: nothing recorded yet, an id
// with no record, a path given as an id, no --data or --setup, or an unknown set-up.
TEST_F(History, ShowAndSessionsRefuseWhatIsNotThere) {
    const std::pair<std::string, std::string> cases[] = {
        {"show last --data " + Data(), "no session recorded"},
        {"show 20260101-000000-01 --data " + Data(), "no session 20260101-000000-01"},
        {"show ../../etc/passwd --data " + Data(), "not a session id"},
        {"show last", "--data DIR or --setup NAME"},
        {"sessions --setup nothing", "no set-up named nothing"},
    };
    for (const auto& [args, message] : cases) {
        ToolResult r = Run(args);
        EXPECT_EQ(r.code, 1) << args;
        EXPECT_NE(r.err.find(message), std::string::npos) << args << "\n" << r.err;
    }
}

// Named builds a one-datastore record with `names` sent-added files, each named by its index
// followed by `length` x's. Named(2, 1) gives "0x" and "1x", each 2 characters long. The next test
// shows that MakeSessionRecord trims these names and keeps the count.
syncml::host::SessionRecord Named(int names, std::size_t length) {
    syncml::host::DemoDatastoreResult d;
    d.name = "contacts";
    d.ok = true;
    d.mode = 200;
    for (int i = 0; i < names; ++i) d.sentAddedFiles.push_back(std::to_string(i) + std::string(length, 'x'));
    d.sentAdded = names;
    return syncml::host::MakeSessionRecord("sync", "tcp:127.0.0.1:1", {d});
}

TEST_F(History, TheHistoryIsBoundedInCountAndSize) {
    using namespace syncml::host;
    // A fixed start with one second between saves makes each id predictable, since ids differ only
    // in their seconds field.
    const auto start = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    std::string error;
    std::string firstId;
    // After kMaxSessionsKept + 5 saves, exactly kMaxSessionsKept records must remain. The five
    // oldest are removed, so the first id can no longer be loaded.
    for (std::size_t i = 0; i < kMaxSessionsKept + 5; ++i) {
        SessionRecord r = Named(1, 4);
        ASSERT_TRUE(SaveSession(data_, r, error, start + std::chrono::seconds(i))) << error;
        if (i == 0) firstId = r.id;
    }
    auto kept = ListSessions(data_);
    ASSERT_EQ(kept.size(), kMaxSessionsKept);
    // The oldest record left is the sixth save (i = 5), whose id carries the time stamp of start +
    // 5 s and the suffix -01.
    EXPECT_EQ(kept.front().id, "20270115-080005-01");  // the five oldest went
    SessionRecord gone;
    EXPECT_FALSE(LoadSession(data_, firstId, gone, error));

    // Large records: names cut to the limit (the count stays whole), and the
    // folder never holds more than the size bound.
    SessionRecord big = Named(static_cast<int>(kMaxNamesKept) + 100, 2000);
    ASSERT_EQ(big.datastores[0].toPhone.added.size(), kMaxNamesKept);
    EXPECT_EQ(big.datastores[0].toPhoneCount.added, static_cast<int>(kMaxNamesKept) + 100);
    EXPECT_EQ(big.datastores[0].toPhone.added[0].size(), kMaxTextKept + 3);
    // Every one of the twenty saves must succeed. The folder total must still stay within
    // kMaxHistoryBytes while more than one record survives.
    for (int i = 0; i < 20; ++i) {  // about 1 MB each
        SessionRecord r = big;
        ASSERT_TRUE(SaveSession(data_, r, error, start + std::chrono::hours(1) + std::chrono::seconds(i))) << error;
    }
    std::uintmax_t total = 0;
    // Every entry in the history folder is summed, not only the .json files.
    for (const auto& entry : fs::directory_iterator(HistoryFolder(data_))) total += entry.file_size();
    EXPECT_LE(total, kMaxHistoryBytes);
    EXPECT_GT(ListSessions(data_).size(), 1u);
}

// The three damaged files are cut-off JSON, an array instead of an object, and an object whose
// datastores is not an array. The listing skips all three, and loading each one fails with "is not
// a session record".
TEST_F(History, DamagedRecordsAreSkippedAndRefusedCleanly) {
    using namespace syncml::host;
    std::string error;
    SessionRecord good = Named(2, 1);
    ASSERT_TRUE(SaveSession(data_, good, error));
    const fs::path folder = HistoryFolder(data_);
    const std::pair<const char*, std::string> bad[] = {
        {"20000101-000000-01.json", "{\"id\": 5"},
        {"20000101-000000-02.json", "[1, 2, 3]"},
        {"20000101-000000-03.json", "{\"id\": \"x\", \"datastores\": {}}"},
    };
    for (const auto& [name, text] : bad) WriteFile(folder / name, text);
    const auto listed = ListSessions(data_);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, good.id);
    for (const auto& [name, text] : bad) {
        SessionRecord r;
        error.clear();
        // stem() drops ".json", leaving the id that LoadSession expects.
        EXPECT_FALSE(LoadSession(data_, fs::path(name).stem().string(), r, error)) << name;
        EXPECT_NE(error.find("is not a session record"), std::string::npos) << error;
    }
    // Fields of the wrong type are left out, the rest is read.
    WriteFile(folder / "20000101-000000-04.json",
              R"({"id": "x", "command": 7, "peer": "p", "datastores": [{"name": "notes", "matched": -3,
                  "toPhone": {"added": ["a", 1, "b"], "count": {"added": "many"}}}, 5]})");
    // The record with wrongly typed fields still loads. The number given as command reads as
    // empty, and non-string names are dropped. The matched of -3 and the count "many" read as 0,
    // and the bare 5 in datastores is dropped, leaving one datastore.
    SessionRecord r;
    ASSERT_TRUE(LoadSession(data_, "20000101-000000-04", r, error)) << error;
    EXPECT_EQ(r.command, "");
    EXPECT_EQ(r.peer, "p");
    ASSERT_EQ(r.datastores.size(), 1u);
    EXPECT_EQ(r.datastores[0].toPhone.added, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.datastores[0].matched, 0);
    EXPECT_EQ(r.datastores[0].toPhoneCount.added, 0);
}

}  // namespace
