// Writing and reading a session backup's manifest.
#include "core/backup/backup_manifest.h"

#include <charconv>
#include <unordered_set>

#include "core/folders/datastores.h"
#include "core/folders/folder_index.h"
#include "core/folders/safe_name.h"

namespace syncml::host {
namespace {

constexpr std::string_view kHeader = "syncml-host-backup 1";

template <typename T>
bool ParseCount(std::string_view text, T& value) {
    // Signs are rejected up front because from_chars accepts a leading '-' for signed types. The
    // whole text must be consumed, so "12x" fails, and a negative result fails as well.
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool Bad(std::string& error, const std::string& why) {
    error = "backup manifest: " + why;
    return false;
}

// The next line of `text` (without its '\n'); false at the end or on a line without '\n'.
bool NextLine(std::string_view& text, std::string_view& line) {
    // A final line without '\n' is never returned, so a manifest cut off mid-line ends in "no end
    // line".
    const auto nl = text.find('\n');
    if (nl == std::string_view::npos) return false;
    line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    return true;
}

}  // namespace

// The output begins with four lines in a fixed order: header, datastore, time, note.
std::string FormatManifest(const BackupManifest& m) {
    std::string out(kHeader);
    out += "\ndatastore\t";
    out += m.datastore;
    out += "\ntime\t" + std::to_string(m.timeNs) + "\nnote\t";
    PercentEncodeTo(out, m.note);
    out += '\n';
    for (const auto& e : m.entries) {
        // The ternary yields either "new\t" or "kept\t<copy>\t", followed by the encoded name;
        // e.g. copy 3 gives "kept\t3\t<name>".
        out += e.created ? "new\t" : "kept\t" + std::to_string(e.copy) + "\t";
        PercentEncodeTo(out, e.file);
        out += '\n';
    }
    // The end line carries the entry count that ParseManifest checks, so a manifest missing
    // entries lines is rejected.
    out += "end\t" + std::to_string(m.entries.size()) + "\n";
    return out;
}

// m is cleared first. The four leading lines must appear in exactly this order, and the datastore
// must be one FindDatastore knows. RestoreBefore dereferences that lookup on the strength of this
// check.
bool ParseManifest(std::string_view text, BackupManifest& m, std::string& error) {
    m = {};
    std::string_view line;
    std::vector<std::string_view> f;
    if (!NextLine(text, line) || line != kHeader) return Bad(error, "not a backup manifest");
    // The comma expression splits the line into f before the field tests read it.
    if (!NextLine(text, line) || (SplitTabs(line, f), f.size() != 2 || f[0] != "datastore") ||
        FindDatastore(std::string(f[1])) == nullptr)
        return Bad(error, "no known datastore");
    m.datastore = std::string(f[1]);
    if (!NextLine(text, line) || (SplitTabs(line, f), f.size() != 2 || f[0] != "time") || !ParseCount(f[1], m.timeNs))
        return Bad(error, "no time");
    if (!NextLine(text, line) || (SplitTabs(line, f), f.size() != 2 || f[0] != "note") || !PercentDecode(f[1], m.note))
        return Bad(error, "no note");
    std::unordered_set<std::string> names;
    std::unordered_set<int> copies;
    while (NextLine(text, line)) {
        SplitTabs(line, f);
        BackupEntry e;
        // Succeeds only when the count matches the entries read and nothing follows the end line.
        if (f.size() == 2 && f[0] == "end") {
            std::size_t count = 0;
            if (!ParseCount(f[1], count) || count != m.entries.size()) return Bad(error, "wrong entry count");
            if (!text.empty()) return Bad(error, "text after the end line");
            return true;
        }
        if (f.size() == 2 && f[0] == "new") {
            e.created = true;
        } else if (f.size() != 3 || f[0] != "kept" || !ParseCount(f[1], e.copy) || !copies.insert(e.copy).second) {
            return Bad(error, "bad entry line");
        }
        // f.back() is the name field for both "new" (field 1) and "kept" (field 2). A repeated
        // name fails the whole manifest.
        if (!PercentDecode(f.back(), e.file) || !IsPlainFileName(e.file) || !names.insert(e.file).second)
            return Bad(error, "bad or repeated file name");
        m.entries.push_back(std::move(e));
    }
    // Reached when the text runs out before an end line.
    return Bad(error, "no end line");
}

}  // namespace syncml::host
