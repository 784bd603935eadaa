// File helpers for a POSIX system.
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace syncml::platform {

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

bool CopyFileOverwrite(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) return false;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
}

bool DeleteFileIfExists(const std::string& path) {
    if (path.empty()) return true;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return !FileExists(path);
}

bool ReplaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncFile(int fd) {
    return ::fsync(fd) == 0;
}

}  // namespace syncml::platform
