// Staged files of one folder put in place together.
#include "core/folders/file_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/folders/content.h"

namespace syncml::host {
namespace {

std::string Reason() {
    return std::strerror(errno);
}

// Gives the open file the modification time `ns` and returns the time it
// then has, or 0 when it cannot be set.
std::int64_t Stamp(int fd, std::int64_t ns) {
    // The access time is left as it is (UTIME_OMIT) and only the modification time is set, split
    // into seconds and nanoseconds: 5250000000 ns gives {5, 250000000}.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {ns / 1000000000, ns % 1000000000}};
    struct stat st {};
    if (::futimens(fd, times) != 0 || ::fstat(fd, &st) != 0) return 0;
    // The time is read back instead of returning `ns`, so a file system that keeps coarser times
    // reports its rounded value.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

FileBatch::FileBatch(std::filesystem::path folder, std::int64_t stampNs)
    : folder_(std::move(folder)), stampNs_(stampNs) {}

FileBatch::~FileBatch() {
    // After any Commit nothing is left staged, so only a batch never committed loses its temporary
    // files here.
    Discard();
}

bool FileBatch::Stage(const std::string& name, std::string_view bytes, std::string& error) {
    if (!folderMade_) {
        std::error_code ec;
        if (!MakePrivateFolders(folder_, ec)) {
            error = "cannot create " + folder_.string() + ": " + ec.message();
            return false;
        }
        folderMade_ = true;
    }
    // A new name's index is the current size, which is exactly where the push_back below puts it.
    const auto [at, fresh] = positions_.try_emplace(name, staged_.size());
    if (!fresh) {
        // Staged again: the earlier temporary file goes, the new one takes its place.
        StagedFile& earlier = staged_[at->second];
        if (earlier.fd >= 0) ::close(earlier.fd);
        earlier.fd = -1;
        ::unlink(earlier.temp.c_str());
    }
    StagedFile file{name, {}, -1};
    file.fd = WriteTempFile(folder_ / name, bytes, file.temp, error);
    if (file.fd < 0) {
        // The earlier temporary file is already unlinked, so a failed re-stage drops the name's
        // slot altogether; erasing shifts later entries, hence the Reindex.
        if (!fresh) staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(at->second));
        positions_.erase(at);
        if (!fresh) Reindex();
        return false;
    }
    if (stampNs_ > 0) file.mtimeNs = Stamp(file.fd, stampNs_);
    if (fresh)
        staged_.push_back(std::move(file));
    else
        staged_[at->second] = std::move(file);
    // With kFlushEachUpTo at 16 the 17th distinct name switches the batch; staging a name again
    // never grows staged_.
    if (!flushAll_ && staged_.size() > kFlushEachUpTo) {
        // From now on flushed all at once by the file system flush: no descriptor is kept.
        flushAll_ = true;
        for (auto& f : staged_) {
            if (f.fd >= 0) ::close(f.fd);
            f.fd = -1;
        }
    }
    StagedFile& added = staged_[positions_[name]];
    // Once switched, each later staged file is closed at once, since Flush then needs no
    // descriptor.
    if (flushAll_ && added.fd >= 0) {
        ::close(added.fd);
        added.fd = -1;
    }
    return true;
}

bool FileBatch::Flush(std::string& error) {
    if (!flushAll_) {
        for (auto& f : staged_) {
            // Both calls run and fd is marked closed even on failure, so Discard never closes it
            // again.
            const bool synced = ::fdatasync(f.fd) == 0;
            const bool closed = ::close(f.fd) == 0;
            f.fd = -1;
            if (!synced || !closed) {
                error = "cannot flush " + f.temp.string() + ": " + Reason();
                return false;
            }
        }
        return true;
    }
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs flushes the whole file system holding the folder, which covers the temporaries closed
    // without a flush of their own.
    const bool synced = dir >= 0 && ::syncfs(dir) == 0;
    if (!synced) error = "cannot flush the files staged in " + folder_.string() + ": " + Reason();
    if (dir >= 0) ::close(dir);
    return synced;
}

bool FileBatch::Commit(std::string& error) {
    if (staged_.empty()) return true;
    if (!Flush(error)) {
        Discard();
        return false;
    }
    for (std::size_t i = 0; i < staged_.size(); ++i) {
        const std::filesystem::path path = folder_ / staged_[i].name;
        if (::rename(staged_[i].temp.c_str(), path.c_str()) != 0) {
            error = "cannot replace " + path.string() + ": " + Reason();
            // Entries before i are already renamed and stay in placed_; erasing them leaves
            // Discard to unlink only the temporaries still waiting, so those names keep their old
            // files.
            staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
            Discard();
            return false;
        }
        placed_[staged_[i].name] = staged_[i].mtimeNs;
    }
    staged_.clear();
    positions_.clear();
    // Reset so the next batch starts again with one flush per file.
    flushAll_ = false;
    // The renames last only once the folder itself is on disk.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On failure the files are already in place and recorded in placed_, yet false is returned.
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    if (!synced) error = "cannot flush the folder " + folder_.string() + ": " + Reason();
    if (dir >= 0) ::close(dir);
    return synced;
}

void FileBatch::Discard() {
    for (auto& f : staged_) {
        if (f.fd >= 0) ::close(f.fd);
        ::unlink(f.temp.c_str());
    }
    staged_.clear();
    positions_.clear();
    flushAll_ = false;
}

void FileBatch::Reindex() {
    positions_.clear();
    // Rebuilds name to index after an erase has shifted later entries.
    for (std::size_t i = 0; i < staged_.size(); ++i) positions_[staged_[i].name] = i;
}

}  // namespace syncml::host
