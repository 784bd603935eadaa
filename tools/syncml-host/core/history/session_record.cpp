// Session records: made from a session's results, and to and from JSON.
#include "core/history/session_record.h"

namespace syncml::host {
namespace {

using nlohmann::json;

// Longer texts keep kMaxTextKept bytes plus "...", so the result can be three bytes over the
// limit; the cut is by byte and can split a UTF-8 character.
std::string Cut(const std::string& text) {
    return text.size() <= kMaxTextKept ? text : text.substr(0, kMaxTextKept) + "...";
}

std::vector<std::string> Kept(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    // Only the first kMaxNamesKept names are kept, each cut by Cut.
    for (std::size_t i = 0; i < names.size() && i < kMaxNamesKept; ++i) out.push_back(Cut(names[i]));
    return out;
}

// Names and counts sit side by side because the counts are full totals while the name lists may be
// truncated.
json NamesJson(const ItemNames& n, const ItemCounts& c) {
    return {{"added", n.added},  {"changed", n.changed},  {"deleted", n.deleted},
            {"count", {{"added", c.added}, {"changed", c.changed}, {"deleted", c.deleted}}}};
}

// Reads what is there with the right type; anything else stays as it was.
void Take(const json& j, const char* key, std::string& out) {
    // A missing or mistyped key leaves out unchanged, so the caller's default remains.
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) out = Cut(it->get<std::string>());
}
void Take(const json& j, const char* key, int& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_number_integer()) {
        const auto v = it->get<long long>();
        // Values outside 0 to 1,000,000,000 are ignored, which keeps the cast to int in range.
        if (v >= 0 && v <= 1'000'000'000) out = static_cast<int>(v);
    }
}
void Take(const json& j, const char* key, bool& out) {
    auto it = j.find(key);
    if (it != j.end() && it->is_boolean()) out = it->get<bool>();
}
void Take(const json& j, const char* key, std::vector<std::string>& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return;
    for (const json& v : *it) {
        // Appends to what out already holds and stops at kMaxNamesKept; non-string entries are
        // skipped and do not count.
        if (out.size() == kMaxNamesKept) break;
        if (v.is_string()) out.push_back(Cut(v.get<std::string>()));
    }
}

void TakeNames(const json& j, const char* key, ItemNames& n, ItemCounts& c) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_object()) return;
    Take(*it, "added", n.added);
    Take(*it, "changed", n.changed);
    Take(*it, "deleted", n.deleted);
    auto count = it->find("count");
    // Counts are read only from an object under "count"; the name lists above are taken even
    // without it.
    if (count == it->end() || !count->is_object()) return;
    Take(*count, "added", c.added);
    Take(*count, "changed", c.changed);
    Take(*count, "deleted", c.deleted);
}

}  // namespace

const char* SyncModeWords(int mode) {
    // 200 to 205 are the SyncML sync-type alert codes; any other mode gives an empty string.
    switch (mode) {
        case 200: return "two-way";
        case 201: return "slow";
        case 202: return "one-way-from-phone";
        case 203: return "refresh-from-phone";
        case 204: return "one-way-from-pc";
        case 205: return "refresh-from-pc";
        default: return "";
    }
}

SessionRecord MakeSessionRecord(const std::string& command, const std::string& peer,
                                const std::vector<DemoDatastoreResult>& datastores) {
    SessionRecord r;
    r.command = command;
    r.peer = Cut(peer);
    // A session with no datastores is recorded as not ok.
    r.ok = !datastores.empty();
    for (const DemoDatastoreResult& d : datastores) {
        // Datastores past kMaxDatastoresKept are neither recorded nor checked for failure.
        if (r.datastores.size() == kMaxDatastoresKept) break;
        DatastoreRecord x;
        x.name = Cut(d.name);
        x.mode = SyncModeWords(d.mode);
        x.ok = d.ok;
        x.error = Cut(d.error);
        x.toPhoneCount = {d.sentAdded, d.sentChanged, d.sentDeleted};
        // Added and changed counts are the full sizes of the file lists, while the deleted count
        // comes from deletedOnPc and the deleted names from removed.
        x.fromPhoneCount = {static_cast<int>(d.phoneAddedFiles.size()), static_cast<int>(d.phoneChangedFiles.size()),
                            d.deletedOnPc};
        x.toPhone = {Kept(d.sentAddedFiles), Kept(d.sentChangedFiles), Kept(d.sentDeletedFiles)};
        x.fromPhone = {Kept(d.phoneAddedFiles), Kept(d.phoneChangedFiles), Kept(d.removed)};
        x.matched = d.matched;
        x.conflicts = Kept(d.conflicts);
        x.messagesToPhone = d.messagesToPhone;
        x.messagesFromPhone = d.messagesFromPhone;
        // Only the first failing datastore sets result; later failures keep it.
        if (!d.ok && r.ok) {
            r.ok = false;
            r.result = Cut(d.name + ": " + (d.error.empty() ? "failed" : d.error));
        }
        r.datastores.push_back(std::move(x));
    }
    // Example: two datastores with the second failing with error "timeout" give ok false and
    // result "<its name>: timeout"; an empty list gives "no datastore was synced".
    if (r.ok) r.result = "ok";
    else if (r.result.empty()) r.result = "no datastore was synced";
    return r;
}

json RecordJson(const SessionRecord& r) {
    json stores = json::array();
    for (const DatastoreRecord& d : r.datastores) {
        // These key names must match the ones RecordFromJson and TakeNames read back.
        stores.push_back({{"name", d.name},
                          {"mode", d.mode},
                          {"ok", d.ok},
                          {"error", d.error},
                          {"toPhone", NamesJson(d.toPhone, d.toPhoneCount)},
                          {"fromPhone", NamesJson(d.fromPhone, d.fromPhoneCount)},
                          {"matched", d.matched},
                          {"conflicts", d.conflicts},
                          {"messages", {{"toPhone", d.messagesToPhone}, {"fromPhone", d.messagesFromPhone}}}});
    }
    return {{"id", r.id},     {"time", r.time},     {"command", r.command},   {"peer", r.peer},
            {"ok", r.ok},     {"result", r.result}, {"datastores", stores}};
}

bool RecordFromJson(const json& j, SessionRecord& r, std::string& error) {
    // Reset first so fields absent from the JSON read as defaults, not as leftovers of a reused
    // record.
    r = {};
    // Only a string id and a datastores array are required; every other field is optional.
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("datastores") ||
        !j["datastores"].is_array()) {
        error = "not a session record";
        return false;
    }
    Take(j, "id", r.id);
    Take(j, "time", r.time);
    Take(j, "command", r.command);
    Take(j, "peer", r.peer);
    Take(j, "ok", r.ok);
    Take(j, "result", r.result);
    for (const json& s : j["datastores"]) {
        if (r.datastores.size() == kMaxDatastoresKept) break;
        // Non-object entries are skipped and do not count toward kMaxDatastoresKept.
        if (!s.is_object()) continue;
        DatastoreRecord d;
        Take(s, "name", d.name);
        Take(s, "mode", d.mode);
        Take(s, "ok", d.ok);
        Take(s, "error", d.error);
        TakeNames(s, "toPhone", d.toPhone, d.toPhoneCount);
        TakeNames(s, "fromPhone", d.fromPhone, d.fromPhoneCount);
        Take(s, "matched", d.matched);
        Take(s, "conflicts", d.conflicts);
        // Message counts are read only when "messages" is an object; otherwise they stay at their
        // defaults.
        if (auto m = s.find("messages"); m != s.end() && m->is_object()) {
            Take(*m, "toPhone", d.messagesToPhone);
            Take(*m, "fromPhone", d.messagesFromPhone);
        }
        r.datastores.push_back(std::move(d));
    }
    return true;
}

}  // namespace syncml::host
