// Folder and path helpers for a POSIX system.
#include "platform/paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace syncml::platform {

namespace {

// An environment variable holding an absolute path, or empty.
std::string AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    // A relative or empty value counts as unset, so the caller moves on to its next source.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

// Each thread has its own copy, empty until that thread sets it, so one thread's setting never
// reaches another.
thread_local std::string threadDataFolder;

}  // namespace

void SetThreadAppDataFolder(const std::string& folder) {
    threadDataFolder = !folder.empty() && folder[0] == '/' ? folder : std::string();
}

std::string AppDataFolder() {
    if (!threadDataFolder.empty()) return threadDataFolder;
    std::string data = AbsoluteFromEnv("XDG_DATA_HOME");
    if (!data.empty()) return data;
    std::string home = AbsoluteFromEnv("HOME");
    if (home.empty()) return {};
    return JoinPath(home, ".local/share");
}

std::string TempFolder() {
    std::string tmp = AbsoluteFromEnv("TMPDIR");
    if (tmp.empty()) tmp = "/tmp";
    // TMPDIR=/var/t becomes /var/t/, so callers can append a file name directly.
    if (tmp.back() != '/') tmp += '/';
    return tmp;
}

std::string FolderOfPath(const std::string& path, bool keepSeparator) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // Example: "/a/b/c" gives "/a/b/" with keepSeparator and "/a/b" without; "/x" without it, or
    // any name with no slash, gives empty.
    return path.substr(0, keepSeparator ? slash + 1 : slash);
}

bool MakeDir(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    // Each missing folder is made for the user alone, whatever the umask.
    const std::string parent = FolderOfPath(folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder, false);
    if (!parent.empty() && !MakeDir(parent)) return false;
    // chmod after a successful mkdir undoes the umask; the final check also counts a folder that
    // appeared meanwhile as success.
    if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
    return std::filesystem::is_directory(folder, ec);
}

std::string JoinPath(const std::string& folder, const std::string& relative) {
    std::string rel = relative;
    for (char& c : rel) {
        if (c == '\\') c = '/';
    }
    std::size_t start = 0;
    while (start < rel.size() && rel[start] == '/') ++start;
    rel.erase(0, start);
    if (folder.empty()) return rel;
    std::string joined = folder;
    while (joined.size() > 1 && joined.back() == '/') joined.pop_back();
    // Example: ("/a//", "/b") gives "/a/b", and ("/", "b") gives "/b" with no doubled slash.
    if (joined != "/") joined += '/';
    return joined + rel;
}

}  // namespace syncml::platform
