// `syncml-host demo` end to end through the built tool: the first run on a
// new folder (sample made, slow sync, both directions), a second run that is
// incremental with nothing to do, and changes on either side that arrive on
// the other side in the next run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "run_tool.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using syncml::host::test::RunTool;
using syncml::host::test::ToolResult;
using syncml::test::ReadFile;
using syncml::test::WriteFile;

// Each test runs the built tool in a fresh home; the data folder's name has a space, so each
// command line wraps it in single quotes.
class Demo : public ::testing::Test {
protected:
    fs::path Data() const { return home_.root() / "demo data"; }

    // Runs the demo with --json, keeps its standard error in lastErr_ and parses standard output;
    // output that is not JSON records a failure and yields an empty object.
    json RunDemo() {
        ToolResult r = RunTool(home_.root(), "demo --json --data '" + Data().string() + "'");
        EXPECT_EQ(r.code, 0) << r.err;
        lastErr_ = r.err;
        try {
            return json::parse(r.out);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not JSON: " << r.out;
            return json::object();
        }
    }

    // Finds a datastore entry by its "name" in the run's "datastores" array.
    static const json& Store(const json& run, const std::string& name) {
        for (const json& d : run["datastores"]) {
            if (d["name"] == name) return d;
        }
        // Static, so the reference returned when nothing matches stays valid after the call.
        static const json none = json::object();
        ADD_FAILURE() << "no datastore " << name;
        return none;
    }

    // Names of the entries directly in one folder of the data folder.
    std::set<std::string> Files(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Data() / folder)) names.insert(e.path().filename().string());
        return names;
    }

    // The simulated phone's items of one datastore, from the state file the demo keeps.
    json PhoneItems(const std::string& uri) const {
        // The demo's saved phone state; each datastore entry has a "uri" and an "items" object
        // keyed by the phone's uid.
        json state = json::parse(ReadFile(Data() / ".syncml-host" / "demo-phone.json"));
        for (const json& d : state["datastores"]) {
            if (d["uri"] == uri) return d["items"];
        }
        // An empty object when no datastore has the uri, so its size is 0.
        return json::object();
    }

    // True when any item's text holds the given text; each value is read as a string.
    static bool AnyContains(const json& items, const std::string& text) {
        for (const auto& [uid, data] : items.items()) {
            if (data.get<std::string>().find(text) != std::string::npos) return true;
        }
        return false;
    }

    syncml::test::TempHome home_;
    std::string lastErr_;
};

TEST_F(Demo, FirstRunSyncsBothWaysSecondRunIsIncrementalAndChangesNothing) {
    json first = RunDemo();
    EXPECT_EQ(first["sampleCreated"], true);
    EXPECT_EQ(first["ok"], true);
    const json& contacts = Store(first, "contacts");
    EXPECT_EQ(contacts["firstSync"], true);
    EXPECT_EQ(contacts["mode"], "slow");
    EXPECT_EQ(contacts["received"]["written"], 2);     // the phone's own two contacts
    EXPECT_EQ(contacts["sent"]["added"], 3);           // the sample's three, in the follow-up session
    EXPECT_EQ(Store(first, "calendar")["received"]["written"], 1);
    EXPECT_EQ(Store(first, "calendar")["sent"]["added"], 3);
    EXPECT_TRUE(contacts["pending"].empty());
    EXPECT_GT(contacts["messages"]["toPhone"].get<int>(), 0);
    EXPECT_GT(contacts["bytes"]["fromPhone"].get<int>(), 0);
    EXPECT_FALSE(contacts["anchor"].get<std::string>().empty());
    EXPECT_TRUE(fs::exists(contacts["storeFile"].get<std::string>()));
    EXPECT_TRUE(fs::exists(Data() / ".syncml-host" / "contacts.index"));
    // Not a terminal: progress as plain lines, no carriage returns.
    EXPECT_NE(lastErr_.find("contacts: items from the phone"), std::string::npos) << lastErr_;
    EXPECT_EQ(lastErr_.find('\r'), std::string::npos);

    // 5 contacts = the phone's 2 plus the sample's 3; 4 events = 1 plus 3.
    EXPECT_EQ(Files("contacts").size(), 5u);
    EXPECT_EQ(Files("calendar").size(), 4u);
    // After both directions the phone holds the same 5 contacts.
    EXPECT_EQ(PhoneItems("./contacts").size(), 5u);
    EXPECT_TRUE(AnyContains(PhoneItems("./contacts"), "Lovelace"));
    EXPECT_TRUE(AnyContains(PhoneItems("./calendar"), "Release day"));

    // Snapshots taken before the second run, so that it can be shown to change no file.
    const auto contactFiles = Files("contacts");
    const std::string ada = ReadFile(Data() / "contacts" / "ada-lovelace.vcf");
    json second = RunDemo();
    EXPECT_EQ(second["sampleCreated"], false);
    for (const char* name : {"contacts", "calendar"}) {
        const json& d = Store(second, name);
        EXPECT_EQ(d["ok"], true) << name;
        EXPECT_EQ(d["mode"], "incremental") << name;
        EXPECT_EQ(d["firstSync"], false) << name;
        // One session per datastore: with nothing pending no follow-up session is needed.
        EXPECT_EQ(d["sessions"], 1) << name;
        EXPECT_EQ(d["sent"], (json{{"added", 0}, {"changed", 0}, {"deleted", 0}})) << name;
        EXPECT_EQ(d["received"]["written"], 0) << name;
        EXPECT_EQ(d["received"]["deleted"], 0) << name;
    }
    EXPECT_EQ(Files("contacts"), contactFiles);
    EXPECT_EQ(ReadFile(Data() / "contacts" / "ada-lovelace.vcf"), ada);
    EXPECT_EQ(PhoneItems("./contacts").size(), 5u);
    // The anchor moves on with each run, even one that changes nothing.
    EXPECT_NE(Store(second, "contacts")["anchor"], contacts["anchor"]);

    // The same run without --json: the text summary.
    ToolResult text = RunTool(home_.root(), "demo --data '" + Data().string() + "'");
    EXPECT_EQ(text.code, 0);
    EXPECT_NE(text.out.find("incremental sync"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("nothing changed on either side"), std::string::npos) << text.out;
}

TEST_F(Demo, ChangesOnEitherSideArriveOnTheOtherInTheNextRun) {
    RunDemo();
    // The PC: one contact changed, one added, one event removed.
    std::string ada = ReadFile(Data() / "contacts" / "ada-lovelace.vcf");
    // "7946 0001" is 9 characters, so exactly the number is swapped.
    ada.replace(ada.find("7946 0001"), 9, "7946 4242");
    WriteFile(Data() / "contacts" / "ada-lovelace.vcf", ada);
    // A new vCard 2.1 file with CRLF line ends, as the sample uses.
    WriteFile(Data() / "contacts" / "new.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Noether;Emmy\r\nEND:VCARD\r\n");
    // Removing the file is how the PC side deletes an event.
    fs::remove(Data() / "calendar" / "release-day.ics");
    // The phone's user adds a contact (edited into the saved phone state).
    const fs::path stateFile = Data() / ".syncml-host" / "demo-phone.json";
    json state = json::parse(ReadFile(stateFile));
    for (json& d : state["datastores"]) {
        if (d["uri"] != "./contacts") continue;
        // The item alone is not enough: its uid also goes on the "added" list, so the simulated
        // phone reports it as a change.
        d["items"]["900"] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Hamilton;Margaret\r\nEND:VCARD\r\n";
        d["added"].push_back("900");
    }
    WriteFile(stateFile, state.dump());

    json run = RunDemo();
    const json& contacts = Store(run, "contacts");
    EXPECT_EQ(contacts["mode"], "incremental");
    // added 1 is new.vcf, changed 1 is ada-lovelace.vcf.
    EXPECT_EQ(contacts["sent"], (json{{"added", 1}, {"changed", 1}, {"deleted", 0}}));
    // The one item written is the phone's Hamilton contact.
    EXPECT_EQ(contacts["received"]["written"], 1);
    EXPECT_EQ(Store(run, "calendar")["sent"]["deleted"], 1);
    EXPECT_TRUE(AnyContains(PhoneItems("./contacts"), "7946 4242"));
    EXPECT_FALSE(AnyContains(PhoneItems("./contacts"), "7946 0001"));
    EXPECT_TRUE(AnyContains(PhoneItems("./contacts"), "Noether"));
    EXPECT_FALSE(AnyContains(PhoneItems("./calendar"), "Release day"));
    bool hamilton = false;
    // The file name the demo gives the new contact is not known here, so every contact file is
    // searched.
    for (const std::string& f : Files("contacts"))
        hamilton |= ReadFile(Data() / "contacts" / f).find("Hamilton") != std::string::npos;
    EXPECT_TRUE(hamilton);

    // A third run finds nothing left to send or receive.
    json again = RunDemo();
    EXPECT_EQ(Store(again, "contacts")["sent"], (json{{"added", 0}, {"changed", 0}, {"deleted", 0}}));
    EXPECT_EQ(Store(again, "contacts")["received"]["written"], 0);
}

TEST_F(Demo, DamagedPhoneStateFailsWithOneLine) {
    RunDemo();
    // Overwrites the state the first run saved with text that is not JSON.
    WriteFile(Data() / ".syncml-host" / "demo-phone.json", "{ not json");
    ToolResult r = RunTool(home_.root(), "demo --data '" + Data().string() + "'");
    EXPECT_EQ(r.code, 1);
    // One error line, naming the file that could not be read.
    EXPECT_EQ(r.ErrLines(), 1) << r.err;
    EXPECT_NE(r.err.find("demo-phone.json"), std::string::npos) << r.err;
}

}  // namespace
