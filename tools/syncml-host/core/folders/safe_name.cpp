// Safe file names from phone identifiers.
#include "core/folders/safe_name.h"

#include <system_error>

namespace syncml::host {

bool IsPlainFileName(std::string_view name) {
    // A leading '.' also rules out "." and ".."; 255 bytes is a common per-name limit of file
    // systems. Bytes 0x80 and above pass, so UTF-8 names are accepted.
    if (name.empty() || name.size() > 255 || name == "." || name == ".." || name.front() == '.') return false;
    for (unsigned char c : name) {
        if (c == '/' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// An empty uid also gives "item", since an empty stem has no character other than '_'.
std::string SafeStem(std::string_view uid) {
    std::string stem;
    // Works byte by byte: a two-byte UTF-8 letter becomes "__".
    for (unsigned char c : uid) {
        if (stem.size() == 64) break;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        stem += keep ? static_cast<char>(c) : '_';
    }
    // A stem of nothing but replacement characters says nothing about the item.
    if (stem.find_first_not_of('_') == std::string::npos) return "item";
    return stem;
}

std::string NewFileName(const std::filesystem::path& folder, std::string_view uid, std::string_view extension,
                        std::unordered_set<std::string>& taken) {
    const std::string stem = SafeStem(uid);
    // n = 1 gives stem plus extension, n = 2 gives "stem-2" plus extension, and so on.
    for (int n = 1;; ++n) {
        std::string name = stem;
        if (n > 1) name.append("-").append(std::to_string(n));
        name.append(extension);
        if (taken.count(name)) continue;
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as present; any status
        // other than not_found, including one from an error, moves on to the next number.
        bool onDisk = std::filesystem::symlink_status(folder / name, ec).type() != std::filesystem::file_type::not_found;
        if (!onDisk) {
            taken.insert(name);
            return name;
        }
    }
}

}  // namespace syncml::host
