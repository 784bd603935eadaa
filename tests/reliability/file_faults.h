// Disk faults under the library's file layer, for testing that layer itself
// (sessions get theirs through a test environment, tests/support/disk_faults.h):
// while a fault is armed, the file calls of the
// whole process (the library's, the C++ runtime's) that would change files
// below a folder fail as a full disk or a read-only folder would make them
// fail (or as a failing disk fails a flush). The calls are replaced in this program by
// definitions of its own (open, write, rename, unlink, fsync, ...), which pass through to the kernel when
// nothing is armed.
#pragma once

#include <filesystem>

namespace syncml::test::libc {

enum class DiskFault {
    None,
    Full,      // writing bytes to a regular file fails with ENOSPC
    ReadOnly,  // opening for writing, creating, renaming or removing below the folder fails with EROFS
    NoFlush,   // flushing a file or a file system to disk (fsync, fdatasync, syncfs) fails with EIO
};

// Arms `fault` for files below `folder` (Full: for every regular file).
void ArmDiskFault(DiskFault fault, const std::filesystem::path& folder);
void DisarmDiskFault();
// How many calls failed because of an armed fault since the program started.
int DiskFaultsInjected();

// Arms a fault for the lifetime of the object.
class ScopedDiskFault {
public:
    ScopedDiskFault(DiskFault fault, const std::filesystem::path& folder) { ArmDiskFault(fault, folder); }
    ~ScopedDiskFault() { DisarmDiskFault(); }
    ScopedDiskFault(const ScopedDiskFault&) = delete;
    ScopedDiskFault& operator=(const ScopedDiskFault&) = delete;
};

}  // namespace syncml::test::libc
