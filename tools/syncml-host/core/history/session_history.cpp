// Writing, listing, reading and pruning the session history.
#include "core/history/session_history.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <system_error>

#include "core/folders/content.h"

namespace syncml::host {
namespace {

namespace fs = std::filesystem;

// Record files by name, oldest first (names begin with the UTC time), with their sizes.
std::vector<std::pair<fs::path, std::uintmax_t>> RecordFiles(const fs::path& folder) {
    std::vector<std::pair<fs::path, std::uintmax_t>> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        // Only visible regular .json files count, so listing and pruning leave hidden files alone.
        if (p.extension() != ".json" || p.filename().string().front() == '.' || !it->is_regular_file(ec)) continue;
        files.emplace_back(p, it->file_size(ec));
    }
    // Pairs sort by path first, and names begin with the UTC stamp, so the result is oldest first.
    std::sort(files.begin(), files.end());
    return files;
}

void Prune(const fs::path& folder) {
    auto files = RecordFiles(folder);
    std::uintmax_t total = 0;
    for (const auto& f : files) total += f.second;
    std::error_code ec;
    // i + 1 < size always keeps the newest record, even when it alone exceeds kMaxHistoryBytes.
    // Example: 201 records within the byte bound: i = 0 is removed (201 > 200), then at i = 1 200
    // is not above 200 and the loop stops.
    for (std::size_t i = 0; i + 1 < files.size() && (files.size() - i > kMaxSessionsKept || total > kMaxHistoryBytes);
         ++i) {
        fs::remove(files[i].first, ec);
        total -= files[i].second;
    }
}

bool ReadRecord(const fs::path& file, SessionRecord& record, std::string& error) {
    std::error_code ec;
    // The size is checked before reading so an oversized file is never loaded; a failed size query
    // sets ec and also rejects the file.
    if (fs::file_size(file, ec) > kMaxRecordBytes || ec) {
        error = file.string() + " is too large or cannot be read";
        return false;
    }
    std::string text;
    if (!ReadWholeFile(file, text, error)) return false;
    // Parsing without exceptions (allow_exceptions false) yields a discarded value on malformed
    // text.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !RecordFromJson(json, record, error)) {
        error = file.string() + " is not a session record";
        return false;
    }
    // The id is taken from the file name, overriding the JSON's, so a record loaded by id carries
    // the id it was found under.
    record.id = file.stem().string();
    return true;
}

bool ValidId(const std::string& id) {
    // Only digits and '-' pass, the characters of a generated id, so no '/' or '.' can reach the
    // path built from it.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '-';
    });
}

}  // namespace

fs::path HistoryFolder(const fs::path& data) {
    return data / ".syncml-host" / "sessions";
}

bool SaveSession(const fs::path& data, SessionRecord& record, std::string& error,
                 std::chrono::system_clock::time_point now) {
    // serve ends several phones' sessions at once: one record at a time picks its id.
    static std::mutex mutex;
    // Held until the file is written, so two saves in the same second cannot pick the same id.
    std::lock_guard lock(mutex);
    const fs::path folder = HistoryFolder(data);
    std::error_code ec;
    if (!MakePrivateFolders(folder, ec)) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    // POSIX re-entrant gmtime; the stamp and the ISO time both come from this one moment.
    gmtime_r(&t, &utc);
    char stamp[32], iso[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &utc);
    record.time = iso;
    for (int n = 1;; ++n) {
        // n below 10 is zero-padded ("-03"), so up to 99 records in one second still sort by name
        // in save order.
        record.id = std::string(stamp) + (n < 10 ? "-0" : "-") + std::to_string(n);
        if (!fs::exists(folder / (record.id + ".json"), ec)) break;
    }
    if (!WriteFileAtomically(folder / (record.id + ".json"), RecordJson(record).dump(1) + "\n", error)) return false;
    // Pruning runs after the write, so the new record counts toward the bounds and, being the
    // newest, is never removed.
    Prune(folder);
    return true;
}

std::vector<SessionRecord> ListSessions(const fs::path& data) {
    std::vector<SessionRecord> records;
    for (const auto& [file, size] : RecordFiles(HistoryFolder(data))) {
        SessionRecord r;
        std::string error;
        // Records that fail to read are skipped and their error is dropped.
        if (ReadRecord(file, r, error)) records.push_back(std::move(r));
    }
    return records;
}

bool LoadSession(const fs::path& data, const std::string& id, SessionRecord& record, std::string& error) {
    // "last" is handled before ValidId, which would reject it.
    if (id == "last") {
        const auto files = RecordFiles(HistoryFolder(data));
        if (files.empty()) {
            error = "no session recorded in " + data.string();
            return false;
        }
        // The newest record is the last in name order.
        return ReadRecord(files.back().first, record, error);
    }
    if (!ValidId(id)) {
        // The echoed id is cut to 64 bytes so an overlong argument does not flood the message.
        error = "not a session id: " + id.substr(0, 64) + " (see sessions)";
        return false;
    }
    const fs::path file = HistoryFolder(data) / (id + ".json");
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        error = "no session " + id + " in " + data.string() + " (see sessions)";
        return false;
    }
    return ReadRecord(file, record, error);
}

}  // namespace syncml::host
