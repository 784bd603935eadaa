// POSIX whole-file reading and write-flush-rename replacement.
#include "store/file_io.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/paths.h"

namespace syncml::store {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Loops over partial writes and retries after a signal interruption; any other error returns
// false, possibly after part of the data was written.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be flushed is no error.
void SyncFolderOf(const std::string& path) {
    // With no folder, or a folder that cannot be opened, the flush is skipped.
    const std::string folder = platform::FolderOfPath(path, true);
    if (folder.empty()) return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    platform::SyncFile(fd);
    ::close(fd);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    struct stat info {};
    // Only regular files are read; a directory or device makes this return false.
    if (::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    bytes.clear();
    // The size is a hint only; the loop reads what the file really holds.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, n);
        // A short read means end of file or an error; ferror below tells the two apart.
        if (n < sizeof buffer) break;
    }
    return std::ferror(file.get()) == 0;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    if (path.empty()) return false;
    const std::string temp = path + kTempSuffix;
    // The temporary file is truncated, so anything left from an earlier failed write is
    // overwritten.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    // SyncFile runs before ReplaceFile, so the contents are flushed before the new name takes the
    // place of the old file.
    ok = ok && platform::SyncFile(fd);
    // close runs even after a failed write or sync, so the descriptor is not leaked, and a failed
    // close also fails the call.
    ok = (::close(fd) == 0) && ok;
    ok = ok && platform::ReplaceFile(temp, path);
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

}  // namespace syncml::store
