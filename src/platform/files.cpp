// File helpers for a POSIX system.
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace syncml::platform {

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    return std::filesystem::exists(path, ec);
}

unsigned PrivateModeFor(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link at path gets the default 0600; a regular file keeps
    // only its owner read and write bits, e.g. 0644 gives 0600 and 0400 stays 0400.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 0600;
    return 0600;
}

int CreateFreshFile(const std::string& path, unsigned mode) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags, mode);
    // On EEXIST the leftover name is unlinked once and the exclusive open tried again; if the name
    // is taken again in between, the second open fails and -1 is returned.
    if (fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0) fd = ::open(path.c_str(), kFlags, mode);
    if (fd < 0) return -1;
    // fchmod sets exactly mode, restoring any bits the umask removed at creation.
    if (::fchmod(fd, mode) != 0) {
        // errno is saved across close and unlink so the caller sees the fchmod failure.
        const int saved = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = saved;
        return -1;
    }
    return fd;
}

bool CopyFileOverwrite(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = CreateFreshFile(to, info.st_mode & 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    // The output is closed even after a failed copy, and a failing close also counts as failure,
    // since a write error can first be reported there.
    ok = ::close(out) == 0 && ok;
    if (!ok) ::unlink(to.c_str());
    return ok;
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
