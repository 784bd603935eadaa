// One writer per data folder: `serve`, `sync` and `demo` hold an exclusive
// lock on "<data folder>/.syncml-host/lock" while they run, so two of them
// never change one folder, its index and its stores side by side.
//
// The lock is flock(2) on that file: the kernel drops it when its holder ends
// in any way (a killed process included), so a lock file left behind is
// simply taken over. The holder writes its process id and what it is into the
// file, which a refused process names in its message.
#pragma once

#include <filesystem>
#include <string>

namespace syncml::host {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock of `dataDir` for `holder` (say "syncml-host serve"),
    // creating the tool's folder when needed. false with a one-line `error`
    // when another process (or another FolderLock) holds it; the error names
    // that holder and its process id. Holding a lock already releases it first.
    bool Acquire(const std::filesystem::path& dataDir, const std::string& holder, std::string& error);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// "<data folder>/.syncml-host/lock".
std::filesystem::path FolderLockPath(const std::filesystem::path& dataDir);

}  // namespace syncml::host
