// Content hashing, clean-up and file input/output of the host tool.
#include "core/folders/content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace syncml::host {

// 64-bit FNV-1a: each byte is XORed into h, which is then multiplied by the prime. The byte count
// is kept beside it, so inputs of different lengths never compare equal.
ContentHash HashContent(std::string_view bytes) {
    constexpr std::uint64_t kPrime = 0x100000001b3ull;
    // Empty input skips both loops and gives {0, cbf29ce484222325}.
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    // Eight bytes a round: the same hash, with less loop work per byte.
    for (; left >= 8; p += 8, left -= 8) {
        h = (h ^ p[0]) * kPrime;
        h = (h ^ p[1]) * kPrime;
        h = (h ^ p[2]) * kPrime;
        h = (h ^ p[3]) * kPrime;
        h = (h ^ p[4]) * kPrime;
        h = (h ^ p[5]) * kPrime;
        h = (h ^ p[6]) * kPrime;
        h = (h ^ p[7]) * kPrime;
    }
    // Finishes the 0 to 7 bytes the eight-byte loop left over.
    for (; left > 0; ++p, --left) h = (h ^ *p) * kPrime;
    return {bytes.size(), h};
}

std::string HashText(const ContentHash& hash) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%llu:%016llx", static_cast<unsigned long long>(hash.size),
                  static_cast<unsigned long long>(hash.fnv));
    return buf;
}

bool ParseHashText(std::string_view text, ContentHash& hash) {
    auto colon = text.find(':');
    // Accepts only 1 to 20 decimal digits, a colon and exactly 16 hex digits.
    // "12:00000000deadbeef" passes; "12:abc" fails on length.
    if (colon == std::string_view::npos || colon == 0 || colon > 20 || text.size() - colon - 1 != 16) return false;
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        std::uint64_t next = size * 10 + static_cast<std::uint64_t>(c - '0');
        // Dividing back by ten returns the old value only if multiplying and adding did not wrap,
        // so a size above 2^64-1 is refused.
        if (next / 10 != size) return false;  // overflow
        size = next;
    }
    std::uint64_t fnv = 0;
    for (std::size_t i = colon + 1; i < text.size(); ++i) {
        char c = text[i];
        // Only lower-case hex is accepted, matching what HashText writes with %016llx.
        int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (v < 0) return false;
        fnv = (fnv << 4) | static_cast<std::uint64_t>(v);
    }
    hash = {size, fnv};
    return true;
}

std::string_view ItemContentView(const DatastoreInfo& datastore, std::string_view data) {
    // Only one trailing zero is removed: "abc\0\0" keeps "abc\0". Empty data and binary datastores
    // pass through unchanged.
    if (!datastore.binary && !data.empty() && data.back() == '\0') data.remove_suffix(1);
    return data;
}

std::string ItemContent(const DatastoreInfo& datastore, std::string_view data) {
    return std::string(ItemContentView(datastore, data));
}

namespace {

// Opens `name` relative to the folder descriptor `dir` (AT_FDCWD: as a path),
// leaving the access time alone (no inode write per file read); only the
// file's owner may ask for that, anyone else reads as usual.
int OpenForReading(int dir, const char* name, bool followLinks) {
    const int flags = O_RDONLY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    // O_NOATIME fails with EPERM for anyone but the file's owner; the retry without it lets such a
    // caller still read the file.
    int fd = ::openat(dir, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = ::openat(dir, name, flags);
    return fd;
}

// Reads the open file `fd` (closed here); `shown` names it in messages.
template <typename Shown>
bool ReadOpened(int fd, const Shown& shown, std::string& out, std::string& error) {
    if (fd < 0) {
        // errno is saved before any other call can overwrite it.
        const int why = errno;
        error = "cannot open " + shown() + ": " + std::strerror(why);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = shown() + " is not a regular file";
        return false;
    }
    // Files that are already too large are refused before any memory is allocated.
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxItemFileSize) {
        ::close(fd);
        error = shown() + " is larger than " + std::to_string(kMaxItemFileSize) + " bytes";
        return false;
    }
    // Read straight into `out`, sized for the file and one byte more to see it end.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t have = 0;
    for (;;) {
        // The extra byte lets the loop notice growth. A 100-byte file gets a 101-byte buffer and
        // normally ends with read returning 0 at 100. If the buffer fills, the file has grown, and
        // the buffer doubles up to kMaxItemFileSize+1. Filling that size means more than the limit
        // was read.
        if (have == out.size()) {
            if (out.size() > kMaxItemFileSize) {
                ::close(fd);
                error = shown() + " grew past " + std::to_string(kMaxItemFileSize) + " bytes while read";
                out.clear();
                return false;
            }
            out.resize(std::min<std::size_t>(out.size() * 2, kMaxItemFileSize + 1));
        }
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int why = errno;
            error = "cannot read " + shown() + ": " + std::strerror(why);
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    // Trims the buffer to the bytes actually read, which may be fewer than st_size if the file
    // shrank.
    out.resize(have);
    ::close(fd);
    return true;
}

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string& error, bool followLinks) {
    return ReadOpened(
        OpenForReading(AT_FDCWD, path.c_str(), followLinks), [&] { return path.string(); }, out, error);
}

bool ReadFileIn(int folderFd, const std::filesystem::path& folder, const std::string& name, std::string& out,
                std::string& error) {
    return ReadOpened(
        OpenForReading(folderFd, name.c_str(), false), [&] { return (folder / name).string(); }, out, error);
}

int WriteTempFile(const std::filesystem::path& path, std::string_view bytes, std::filesystem::path& temp,
                  std::string& error) {
    // The temporary file sits in the same folder as the target, so the later rename stays on one
    // filesystem.
    std::string tempName(".");
    tempName.append(path.filename().string()).append(".tmp");
    temp = path.parent_path() / tempName;
    struct stat old {};
    // An existing regular file keeps only its owner read and write bits: 0644 gives 0600, 0400
    // stays 0400. With no file, or not a regular one, the mode is 0600.
    const mode_t mode = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 0600) : 0600;
    constexpr int kFresh = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temp.c_str(), kFresh, mode);
    // A leftover temporary file is unlinked and the exclusive create tried once more; if the
    // second try fails, the error is reported.
    if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) fd = ::open(temp.c_str(), kFresh, mode);
    // open's mode is reduced by the umask, so fchmod sets the intended mode afterwards.
    if (fd >= 0 && ::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        fd = -1;
    }
    if (fd < 0) {
        error = "cannot create " + temp.string() + ": " + std::strerror(errno);
        return -1;
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes also counts as failure, so the loop cannot spin without progress. The
        // temporary file is removed.
        if (n <= 0) {
            error = "cannot write " + temp.string() + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return -1;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return fd;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    std::filesystem::path temp;
    const int fd = WriteTempFile(path, bytes, temp, error);
    if (fd < 0) return false;
    // fsync runs before rename, so the renamed file already has its data on disk. Both fsync and
    // close are checked, because close can report a deferred write error.
    bool synced = ::fsync(fd) == 0;
    bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = "cannot flush " + temp.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // rename replaces the target in one step. Until it succeeds the old file is untouched, and on
    // failure the temporary file is removed.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path.string() + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool MakePrivateFolders(const std::filesystem::path& folder, std::error_code& ec) {
    ec.clear();
    if (std::filesystem::is_directory(folder, ec)) return true;
    const std::filesystem::path parent = folder.parent_path();
    // Recurses up to the root first, then creates each folder on the way down. The check parent !=
    // folder ends the recursion at "/", whose parent is itself.
    if (!parent.empty() && parent != folder && !MakePrivateFolders(parent, ec)) return false;
    // mkdir's mode is reduced by the umask, so chmod sets 0700 explicitly. EEXIST is tolerated,
    // since the name may have appeared in the meantime.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    ec.clear();
    // Catches a non-folder that already holds the name, which mkdir reported only as EEXIST.
    if (!std::filesystem::is_directory(folder, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

}  // namespace syncml::host
