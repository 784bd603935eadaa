// The data folder's lock (flock on a file of the tool's folder).
#include "core/folders/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/folders/content.h"

namespace syncml::host {
namespace {

// What the holder wrote: "<pid> <holder>" on one line; bounded, controls dropped.
std::string ReadHolder(int fd) {
    char buffer[256];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    std::string text;
    for (ssize_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        if (c == '\n') break;
        if (c >= 0x20 && c != 0x7f) text.push_back(static_cast<char>(c));
    }
    return text;
}

}  // namespace

std::filesystem::path FolderLockPath(const std::filesystem::path& dataDir) {
    return dataDir / ".syncml-host" / "lock";
}

FolderLock::~FolderLock() {
    Release();
}

void FolderLock::Release() {
    if (fd_ < 0) return;
    // The file stays: removing it could let a waiting process lock an
    // unlinked file while a third one creates a new file of the same name.
    // Its note is rewritten by the next holder.
    ::close(fd_);
    fd_ = -1;
}

bool FolderLock::Acquire(const std::filesystem::path& dataDir, const std::string& holder, std::string& error) {
    Release();
    const std::filesystem::path path = FolderLockPath(dataDir);
    std::error_code ec;
    MakePrivateFolders(path.parent_path(), ec);
    if (ec) {
        error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the lock " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        std::string who = code == EWOULDBLOCK ? ReadHolder(fd) : std::string();
        ::close(fd);
        if (code != EWOULDBLOCK) {
            error = "cannot lock " + path.string() + ": " + std::strerror(code);
            return false;
        }
        const auto space = who.find(' ');
        const std::string pid = who.substr(0, space);
        const std::string what = space == std::string::npos ? std::string() : who.substr(space + 1);
        error = dataDir.string() + " is in use by " + (what.empty() ? std::string("another process") : what) +
                (pid.empty() ? std::string() : " (process " + pid + ")") +
                "; one program at a time changes a data folder (several phones on one folder: serve --per-phone)";
        return false;
    }
    const std::string line = std::to_string(::getpid()) + " " + holder + "\n";
    // Without the note the lock still holds; only a refused process's message is poorer.
    [[maybe_unused]] const bool noted =
        ::ftruncate(fd, 0) == 0 && ::pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
    fd_ = fd;
    return true;
}

}  // namespace syncml::host
