// Reading and writing the folder index.
#include "core/folders/folder_index.h"

#include <charconv>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "core/folders/safe_name.h"

namespace syncml::host {
namespace {

constexpr std::string_view kHeader = "syncml-host-index 2";
constexpr std::string_view kHeaderVersion1 = "syncml-host-index 1";
constexpr std::uintmax_t kMaxIndexSize = 64u * 1024 * 1024;

template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    // from_chars accepts a leading '-' for signed types, so any sign is refused here; the whole
    // text must be consumed, so "12x" fails.
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

IndexLoad Fail(std::string& error, const std::filesystem::path& path, const std::string& why, FolderIndex& index) {
    error = "index " + path.string() + " is corrupt: " + why;
    // Cleared so entries parsed before the fault never reach the caller.
    index = {};
    return IndexLoad::Corrupt;
}

}  // namespace

// Appends the text to `out` with control bytes and '%' as %XX.
void PercentEncodeTo(std::string& out, std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        // A tab (0x09) becomes "%09" and '%' becomes "%25"; bytes from 0x80 up pass through
        // unchanged, keeping UTF-8 intact.
        if (c < 0x20 || c == 0x7f || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Only upper-case digits, as PercentEncodeTo writes them, so "%0a" is refused.
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool PercentDecode(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return false;
        if (c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        // An escape needs two more characters: for "ab%4", i is 2 and 2 + 2 >= 4 refuses it.
        if (i + 2 >= text.size()) return false;
        int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        // A decoded byte may have any value, tab and newline included.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// The tab-separated fields of a line, in `fields` (reused from line to line).
void SplitTabs(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    for (;;) {
        auto tab = line.find('\t');
        // An empty line gives one empty field and a trailing tab an empty last field, so field
        // counts stay exact.
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return;
        line.remove_prefix(tab + 1);
    }
}

std::filesystem::path IndexPath(const std::filesystem::path& dataDir, const DatastoreInfo& datastore) {
    return dataDir / ".syncml-host" / (std::string(datastore.name) + ".index");
}

std::string FormatIndex(const FolderIndex& index) {
    std::string body(kHeader);
    body.reserve(body.size() + 64 + index.entries.size() * 96);
    body += "\nanchor\t";
    PercentEncodeTo(body, index.anchor);
    body += '\n';
    // 24 bytes hold any int or int64 in decimal, sign included, so to_chars cannot run out of
    // room.
    char number[24];
    auto appendNumber = [&](auto value) {
        body.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    };
    for (const auto& e : index.entries) {
        body += "item\t";
        appendNumber(e.handle);
        body += '\t';
        body += HashText(e.hash);
        body += '\t';
        appendNumber(e.mtimeNs);
        body += '\t';
        PercentEncodeTo(body, e.file);
        body += '\n';
    }
    std::string sum = HashText(HashContent(body));
    // The checksum covers every byte written before the end line; only the text after the first
    // ':' of HashText is kept.
    body += "end\t" + std::to_string(index.entries.size()) + "\t" + sum.substr(sum.find(':') + 1) + "\n";
    return body;
}

IndexLoad LoadIndex(const std::filesystem::path& path, FolderIndex& index, std::string& error) {
    index = {};
    std::error_code ec;
    auto status = std::filesystem::symlink_status(path, ec);
    // symlink_status does not follow a link, so only a path that does not exist at all counts as
    // Missing; anything else is read and reported Corrupt if that fails.
    if (status.type() == std::filesystem::file_type::not_found) return IndexLoad::Missing;
    std::string text;
    if (!ReadWholeFile(path, text, error)) return Fail(error, path, error, index);
    // Files over 64 MiB are refused as corrupt.
    if (text.size() > kMaxIndexSize) return Fail(error, path, "too large", index);

    std::vector<std::string_view> lines;
    std::string_view rest(text);
    // Every line must end in '\n', so a file cut off mid-line is refused, not read short.
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        if (nl == std::string_view::npos) return Fail(error, path, "the last line is cut short", index);
        lines.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    if (lines.size() < 3 || (lines[0] != kHeader && lines[0] != kHeaderVersion1))
        return Fail(error, path, "not an index file of this version", index);
    // Version 2 items carry the mtime as a fifth field; version 1 items have four.
    const std::size_t itemFields = lines[0] == kHeader ? 5 : 4;

    // The end line guards the rest: its checksum covers every byte before it.
    std::vector<std::string_view> end;
    SplitTabs(lines.back(), end);
    std::size_t count = 0;
    // The bytes before the end line: the total less the end line and its newline.
    std::size_t bodySize = text.size() - lines.back().size() - 1;
    std::string sum = HashText(HashContent(std::string_view(text).substr(0, bodySize)));
    // The count leaves out the header, anchor and end lines, so five lines must hold two items.
    if (end.size() != 3 || end[0] != "end" || !ParseNumber(end[1], count) || count != lines.size() - 3)
        return Fail(error, path, "the end line is missing or wrong", index);
    if (end[2] != sum.substr(sum.find(':') + 1)) return Fail(error, path, "checksum mismatch", index);

    std::vector<std::string_view> anchor;
    SplitTabs(lines[1], anchor);
    if (anchor.size() != 2 || anchor[0] != "anchor" || !PercentDecode(anchor[1], index.anchor))
        return Fail(error, path, "bad anchor line", index);

    std::unordered_set<int> handles;
    std::unordered_set<std::string> files;
    handles.reserve(lines.size());
    files.reserve(lines.size());
    index.entries.reserve(lines.size());
    std::vector<std::string_view> f;
    // Runs from the line after the anchor up to the one before the end line.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        SplitTabs(lines[i], f);
        IndexEntry e;
        // With version 1 mtimeNs stays 0; the name is the last field in both versions.
        if (f.size() != itemFields || f[0] != "item" || !ParseNumber(f[1], e.handle) || e.handle < 1 ||
            !ParseHashText(f[2], e.hash) || (itemFields == 5 && !ParseNumber(f[3], e.mtimeNs)) ||
            !PercentDecode(f.back(), e.file) || !IsPlainFileName(e.file))
            return Fail(error, path, "bad item on line " + std::to_string(i + 1), index);
        // insert's second is false when the handle or name was already seen.
        if (!handles.insert(e.handle).second || !files.insert(e.file).second)
            return Fail(error, path, "duplicate item on line " + std::to_string(i + 1), index);
        index.entries.push_back(std::move(e));
    }
    return IndexLoad::Loaded;
}

bool SaveIndex(const std::filesystem::path& path, const FolderIndex& index, std::string& error) {
    std::error_code ec;
    // Success is judged by ec, not by the call's return value.
    MakePrivateFolders(path.parent_path(), ec);
    if (ec) {
        error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    return WriteFileAtomically(path, FormatIndex(index), error);
}

}  // namespace syncml::host
