// The demo phone's saved state and the sample items.
#include "core/simulator/demo_phone.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "core/folders/content.h"

namespace syncml::host {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Each entry is one datastore: LoadDemoPhone adds it to the phone and SaveDemoPhone writes it out.
// A saved datastore whose uri is not listed here is skipped on load.
struct DemoStore {
    const char* uri;
    const char* contentType;
    const char* version;
};
constexpr DemoStore kStores[] = {
    {"./contacts", "text/x-vcard", "2.1"},
    {"./calendar", "text/x-vcalendar", "1.0"},
};

// Values are put in as given, without escaping, and lines end in CRLF. For example, ("Turing",
// "Alan", tel) gives N:Turing;Alan and FN:Alan Turing.
std::string Card(const std::string& family, const std::string& given, const std::string& tel) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + family + ";" + given + "\r\nFN:" + given + " " + family +
           "\r\nTEL;CELL:" + tel + "\r\nEND:VCARD\r\n";
}

// One VEVENT wrapped in a vCalendar 1.0. Start and end are written as given, here in UTC basic
// form such as 20270105T090000Z.
std::string Event(const std::string& summary, const std::string& start, const std::string& end) {
    return "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:" + summary + "\r\nDTSTART:" + start +
           "\r\nDTEND:" + end + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The keys must match what FromJson reads with at(). A missing key throws there, and LoadDemoPhone
// then reports the file as not a saved demo phone.
json ToJson(const syncml::sim::Datastore& d) {
    return json{{"uri", d.uri},         {"items", d.items},   {"added", d.added},
                {"replaced", d.replaced}, {"deleted", d.deleted}, {"lastAnchor", d.lastAnchor},
                {"nextUid", d.nextUid}};
}

// The store's items, change sets, anchor and next uid are replaced as a whole. "uri" is not read
// here, because the caller has already picked the store by it.
void FromJson(const json& j, syncml::sim::Datastore& d) {
    d.items = j.at("items").get<std::map<std::string, std::string>>();
    d.added = j.at("added").get<std::set<std::string>>();
    d.replaced = j.at("replaced").get<std::set<std::string>>();
    d.deleted = j.at("deleted").get<std::set<std::string>>();
    d.lastAnchor = j.at("lastAnchor").get<std::string>();
    d.nextUid = j.at("nextUid").get<int>();
}

}  // namespace

// The datastores are added before the file is checked, so that the FindDatastore calls below find
// them on both the new-phone path and the loaded path.
bool LoadDemoPhone(const fs::path& file, syncml::sim::SimulatedPhone& phone, std::string& error) {
    for (const DemoStore& s : kStores) phone.AddDatastore(s.uri, s.contentType, s.version);
    std::error_code ec;
    // With an error_code, exists() returns false when the check itself fails, so such a path is
    // also treated as a new phone.
    if (!fs::exists(file, ec)) {
        // A new phone with a few entries of its own, so that the first run shows both directions.
        phone.FindDatastore("./contacts")->Add(Card("Moreau", "Lucie", "+33 6 12 34 56 78"));
        phone.FindDatastore("./contacts")->Add(Card("Okafor", "Chidi", "+234 803 555 0199"));
        phone.FindDatastore("./calendar")->Add(Event("Dentist", "20270112T083000Z", "20270112T090000Z"));
        return true;
    }
    std::string text;
    if (!ReadWholeFile(file, text, error)) return false;
    try {
        const json j = json::parse(text);
        // This string must match the one SaveDemoPhone writes.
        if (j.at("format").get<std::string>() != "syncml-host-demo-phone 1") throw std::runtime_error("unknown format");
        // The seed is raised past every saved anchor. For example, seed 1000 with anchors "1004"
        // and "1010" ends as 1011. An anchor below the seed, at or above 1e9, or not numeric
        // (strtoll gives 0) leaves the seed unchanged. The upper bound keeps the value within int
        // range for the cast below.
        long long seed = phone.Config().anchorSeed;
        for (const json& d : j.at("datastores")) {
            syncml::sim::Datastore* store = phone.FindDatastore(d.at("uri").get<std::string>());
            if (store == nullptr) continue;
            FromJson(d, *store);
            // Next anchors are decimal numbers counting up from the seed: go on from the last one.
            const long long last = std::strtoll(store->lastAnchor.c_str(), nullptr, 10);
            if (last >= seed && last < 1000000000) seed = last + 1;
        }
        phone.Config().anchorSeed = static_cast<int>(seed);
    } catch (const std::exception& e) {
        error = file.string() + ": not a saved demo phone (" + e.what() + ")";
        return false;
    }
    return true;
}

bool SaveDemoPhone(const fs::path& file, syncml::sim::SimulatedPhone& phone, std::string& error) {
    json j{{"format", "syncml-host-demo-phone 1"}, {"datastores", json::array()}};
    for (const DemoStore& s : kStores) {
        if (const auto* d = phone.FindDatastore(s.uri)) j["datastores"].push_back(ToJson(*d));
    }
    std::string text;
    try {
        // nlohmann's dump throws on strings that are not valid UTF-8, so phone items with other
        // bytes cannot be saved.
        text = j.dump(2) + "\n";
    } catch (const std::exception& e) {  // items that are not UTF-8 text
        error = "cannot save the simulated phone: " + std::string(e.what());
        return false;
    }
    std::error_code ec;
    // A failure to create the folder is not checked here; it shows up as the write's error.
    MakePrivateFolders(file.parent_path(), ec);
    return WriteFileAtomically(file, text, error);
}

// Files are written whether or not they already exist, so same-named files are overwritten. The
// first failure returns at once and leaves the files already written in place.
bool MakeSampleFolder(const fs::path& data, std::string& error) {
    const std::pair<const char*, std::string> files[] = {
        {"contacts/ada-lovelace.vcf", Card("Lovelace", "Ada", "+44 20 7946 0001")},
        {"contacts/alan-turing.vcf", Card("Turing", "Alan", "+44 20 7946 0002")},
        {"contacts/grace-hopper.vcf", Card("Hopper", "Grace", "+1 202 555 0143")},
        {"calendar/team-meeting.ics", Event("Team meeting", "20270105T090000Z", "20270105T100000Z")},
        {"calendar/lunch-with-ada.ics", Event("Lunch with Ada", "20270107T120000Z", "20270107T130000Z")},
        {"calendar/release-day.ics", Event("Release day", "20270115T080000Z", "20270115T170000Z")},
    };
    std::error_code ec;
    for (const auto& [name, content] : files) {
        const fs::path path = data / name;
        MakePrivateFolders(path.parent_path(), ec);
        if (ec) {
            error = "cannot create " + path.parent_path().string() + ": " + ec.message();
            return false;
        }
        if (!WriteFileAtomically(path, content, error)) return false;
    }
    return true;
}

}  // namespace syncml::host
