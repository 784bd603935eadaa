// The machine's files with a disk fault a test arms: while armed, the store
// calls that would change files below a folder fail as a full disk or a
// read-only folder makes them fail, and nothing is written.
#pragma once

#include <string>

#include "platform/environment.h"

namespace syncml::test {

enum class DiskFault {
    None,
    Full,      // writing or copying a file fails
    ReadOnly,  // writing, copying, renaming, removing or making anything below the folder fails
};

class DiskFaults : public platform::SystemEnvironment {
public:
    // Arms `fault` for files below `folder` (Full: for every file).
    void Arm(DiskFault fault, const std::string& folder) {
        fault_ = fault;
        folder_ = folder;
        while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
    }
    void Disarm() { fault_ = DiskFault::None; }
    // How many calls failed because of an armed fault.
    int injected() const { return injected_; }

    bool WriteFileAtomically(const std::string& path, const std::string& bytes) override {
        return !Refused(DiskFault::Full, path) && SystemEnvironment::WriteFileAtomically(path, bytes);
    }
    bool CopyFile(const std::string& from, const std::string& to) override {
        return !Refused(DiskFault::Full, to) && SystemEnvironment::CopyFile(from, to);
    }
    bool ReplaceFile(const std::string& from, const std::string& to) override {
        return !Refused(DiskFault::ReadOnly, from) && !Refused(DiskFault::ReadOnly, to) &&
               SystemEnvironment::ReplaceFile(from, to);
    }
    // Removing what is not there succeeds on a read-only folder too.
    bool DeleteFile(const std::string& path) override {
        if (!FileExists(path)) return true;
        return !Refused(DiskFault::ReadOnly, path) && SystemEnvironment::DeleteFile(path);
    }
    bool MakeFolder(const std::string& path) override {
        return !Refused(DiskFault::ReadOnly, path) && SystemEnvironment::MakeFolder(path);
    }

private:
    // Whether the armed fault refuses a call on `path` that a disk in state
    // `at` (Full refuses writing; ReadOnly refuses every change) would refuse.
    bool Refused(DiskFault at, const std::string& path) {
        const bool refuses = fault_ == DiskFault::ReadOnly ? Below(path) : fault_ == at && at == DiskFault::Full;
        if (refuses) ++injected_;
        return refuses;
    }
    bool Below(const std::string& path) const {
        return path.compare(0, folder_.size(), folder_) == 0 &&
               (path.size() == folder_.size() || path[folder_.size()] == '/');
    }

    DiskFault fault_ = DiskFault::None;
    std::string folder_;
    int injected_ = 0;
};

}  // namespace syncml::test
