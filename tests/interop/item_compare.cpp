// The content comparer of the interop tests.
#include "interop/item_compare.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace syncml::interop {
namespace {

// Converts each byte through unsigned char, so bytes above 127 never reach toupper as negative
// values.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Lines without their line ends, folded lines joined.
std::vector<std::string> Unfolded(const std::string& text) {
    // Example: "NOTE:ab\r\n cd\r\n" becomes the single line "NOTE:abcd", since only the one
    // leading blank of a continuation is dropped.
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // Stripping the CR makes CRLF and LF files compare equal.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A blank-led line before any other line has nothing to join, so it stays a line of its
        // own.
        if (!lines.empty() && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            lines.back() += line.substr(1);
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

// Properties every client sets or refreshes by itself: not part of the content.
bool Bookkeeping(const std::string& name) {
    // Compared against the upper-cased name, so "uid" and "Uid" are bookkeeping too.
    static const std::set<std::string> names = {"VERSION", "PRODID", "REV", "UID", "DTSTAMP", "LAST-MODIFIED",
                                                "CREATED", "SEQUENCE", "X-EVOLUTION-FILE-AS"};
    return names.count(name) != 0;
}

// A value made only of separators (an empty structured value).
bool EmptyValue(const std::string& value) {
    // all_of is true on an empty range, so an empty value counts as empty too; "N:;;;;" is
    // dropped.
    return std::all_of(value.begin(), value.end(), [](char c) { return c == ';' || c == ' ' || c == ','; });
}

// NAME;PARAMS:VALUE with the parameters in a canonical order and spelling.
std::string CanonicalLine(const std::string& line) {
    const std::size_t colon = line.find(':');
    // A line without a colon, such as a blank line, contributes nothing to the canonical form.
    if (colon == std::string::npos) return {};
    std::string head = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Example: "tel;TYPE=work,voice" splits into "tel" and "TYPE=work,voice"; the last part is
    // added after the loop.
    for (std::size_t at; (at = head.find(';', from)) != std::string::npos; from = at + 1)
        parts.push_back(head.substr(from, at - from));
    parts.push_back(head.substr(from));
    const std::string name = Upper(parts[0]);
    if (Bookkeeping(name) || EmptyValue(value)) return {};
    std::set<std::string> params;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        std::string p = Upper(parts[i]);
        // These parameters are not compared at all; the value is kept as written.
        if (p.rfind("ENCODING=", 0) == 0 || p == "CHARSET=UTF-8" || p == "VALUE=BINARY") continue;
        // "TYPE=WORK" and a bare "WORK" end up as the same parameter.
        if (p.rfind("TYPE=", 0) == 0) p = p.substr(5);
        // A list of types is the same as each type given alone.
        std::size_t f = 0;
        // Each comma-separated entry goes into a set, so order and repeats vanish:
        // "TEL;TYPE=work,voice" and "TEL;VOICE;WORK" both give "TEL;VOICE;WORK".
        for (std::size_t at; (at = p.find(',', f)) != std::string::npos; f = at + 1) params.insert(p.substr(f, at - f));
        params.insert(p.substr(f));
    }
    // Removing all whitespace from the photo data makes differently wrapped base64 compare equal.
    if (name == "PHOTO") value.erase(std::remove_if(value.begin(), value.end(), ::isspace), value.end());
    std::string out = name;
    for (const std::string& p : params) out += ";" + p;
    return out + ":" + value;
}

std::string ReadAll(const std::filesystem::path& path) {
    // Binary mode keeps CRs; they are removed later by Unfolded or by the note branch.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Notes are compared as plain text with every CR and NUL removed and trailing whitespace trimmed;
// nothing else is normalised.
std::string Normalise(ItemKind kind, const std::string& text) {
    if (kind == ItemKind::Note) {
        std::string out;
        for (char c : text) {
            if (c != '\r' && c != '\0') out += c;
        }
        while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
        return out;
    }
    std::vector<std::string> lines;
    bool inTimezone = false;
    // Lines are unfolded first, so a folded property and an unfolded one canonicalise alike.
    for (const std::string& raw : Unfolded(text)) {
        const std::string upper = Upper(raw);
        // A client may add the definition of a time zone the item refers to.
        if (upper == "BEGIN:VTIMEZONE") inTimezone = true;
        // Both the BEGIN and END lines are skipped as well, along with everything between them.
        if (inTimezone) {
            if (upper == "END:VTIMEZONE") inTimezone = false;
            continue;
        }
        std::string line = CanonicalLine(raw);
        if (!line.empty()) lines.push_back(line);
    }
    // A client that fills an event's missing description with its summary
    // adds nothing: such a description is left out.
    std::set<std::string> summaries;
    for (const std::string& l : lines) {
        if (l.rfind("SUMMARY:", 0) == 0) summaries.insert(l.substr(8));
    }
    // Example: "SUMMARY:Meeting pc1" and "DESCRIPTION:Meeting pc1" leave only the summary; a
    // description that differs from every summary stays.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) {
                                   return l.rfind("DESCRIPTION:", 0) == 0 && summaries.count(l.substr(12)) != 0;
                               }),
                lines.end());
    // Sorting makes property order irrelevant; repeated lines are kept, because lines is a vector.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::map<std::string, int> FolderItems(ItemKind kind, const std::filesystem::path& folder) {
    std::map<std::string, int> items;
    std::error_code ec;
    // The error_code overload leaves a missing or unreadable folder as an empty map instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || !entry.is_regular_file()) continue;
        // Two files with the same canonical form share one key, and the count goes up.
        items[Normalise(kind, ReadAll(entry.path()))]++;
    }
    return items;
}

// Reports any item whose count is above one and any item missing from the other map.
std::string CompareFolders(ItemKind kind, const std::filesystem::path& phone, const std::filesystem::path& pc) {
    const auto a = FolderItems(kind, phone);
    const auto b = FolderItems(kind, pc);
    std::string report;
    int shown = 0;
    auto note = [&](const std::string& what, const std::string& item) {
        // shown counts every difference, but only the first four are written, each cut to 400
        // characters.
        if (shown++ < 4) report += what + ":\n" + item.substr(0, 400) + "\n";
    };
    for (const auto& [item, n] : a) {
        if (n > 1) note("duplicated on the phone (" + std::to_string(n) + "x)", item);
        if (b.count(item) == 0) note("only on the phone", item);
    }
    for (const auto& [item, n] : b) {
        if (n > 1) note("duplicated on the PC (" + std::to_string(n) + "x)", item);
        if (a.count(item) == 0) note("only on the PC", item);
    }
    if (!report.empty()) {
        // The distinct-item counts are put in front only when some difference was found, so an
        // empty string still means the folders match.
        report = std::to_string(a.size()) + " distinct items on the phone, " + std::to_string(b.size()) +
                 " on the PC; " + report;
    }
    return report;
}

}  // namespace syncml::interop
