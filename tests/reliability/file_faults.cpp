// The replaced file calls behind ArmDiskFault: each checks the armed fault and
// otherwise makes the system call itself.
#include "file_faults.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Holds the armed DiskFault as an int, so the value 0 is None until something is armed; each
// replaced call reads it on every call, from any thread.
std::atomic<int> g_fault{0};
// Counts every refused call since the program started and is never reset, so callers compare two
// readings.
std::atomic<int> g_injected{0};
std::mutex g_folderMutex;
// Copied into under g_folderMutex, and only by ArmDiskFault; disarming leaves it as it is.
char g_folder[4096];  // no std::string: the calls may run during static destruction

syncml::test::libc::DiskFault Fault() {
    return static_cast<syncml::test::libc::DiskFault>(g_fault.load());
}

// True when `path` lies below the armed folder (a relative path counts: the
// tests give the library absolute ones only).
bool Below(const char* path) {
    // A relative path is treated as below the folder. The match needs a path boundary: with
    // "/tmp/a" armed, "/tmp/a" and "/tmp/a/x" match but "/tmp/ab" does not. An empty folder
    // matches no absolute path.
    if (path == nullptr) return false;
    if (path[0] != '/') return true;
    std::lock_guard lock(g_folderMutex);
    const std::size_t n = std::strlen(g_folder);
    return n > 0 && std::strncmp(path, g_folder, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

bool IsRegular(int fd) {
    // If fstat fails, the descriptor counts as not regular and the call goes to the kernel, which
    // reports its own error. Pipes and terminals are never refused.
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Fails the way the system call would, with -1 and errno set, and counts the refusal.
int Refuse(int error) {
    g_injected.fetch_add(1);
    errno = error;
    return -1;
}

// O_RDONLY is zero and cannot be tested as a bit, so any flag that writes, creates, truncates or
// appends counts as writing.
bool WritesFiles(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

int OpenAt(int dir, const char* path, int flags, mode_t mode) {
    if (Fault() == syncml::test::libc::DiskFault::ReadOnly && WritesFiles(flags) && Below(path)) return Refuse(EROFS);
    // Goes to the system call directly, because a call to openat would reach this file's own
    // definition again.
    return static_cast<int>(::syscall(SYS_openat, dir, path, flags, mode));
}

bool FullFor(int fd) {
    // Applies to every regular file, whatever folder is armed.
    return Fault() == syncml::test::libc::DiskFault::Full && IsRegular(fd);
}

}  // namespace

namespace syncml::test::libc {

void ArmDiskFault(DiskFault fault, const std::filesystem::path& folder) {
    {
        std::lock_guard lock(g_folderMutex);
        const std::string text = folder.string();
        // A folder longer than 4095 bytes is cut off, which would widen the prefix match in Below.
        std::strncpy(g_folder, text.c_str(), sizeof g_folder - 1);
        g_folder[sizeof g_folder - 1] = '\0';
    }
    // The folder is stored before the fault, so a call that sees the new fault also finds its
    // folder.
    g_fault.store(static_cast<int>(fault));
}

void DisarmDiskFault() {
    g_fault.store(static_cast<int>(DiskFault::None));
}

int DiskFaultsInjected() {
    return g_injected.load();
}

}  // namespace syncml::test::libc

// Visible to the shared libraries of the program too (the C++ runtime calls
// remove and unlinkat for std::filesystem::remove).
#pragma GCC visibility push(default)
extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // A third argument is passed only with O_CREAT or O_TMPFILE, so it is read only then. It is
    // read as int because a variadic mode_t is promoted.
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return OpenAt(AT_FDCWD, path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return OpenAt(dir, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
    if (FullFor(fd)) return Refuse(ENOSPC);
    return ::syscall(SYS_write, fd, data, size);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
    if (FullFor(out)) return Refuse(ENOSPC);
    return ::syscall(SYS_sendfile, out, in, offset, count);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t count, unsigned int flags) {
    if (FullFor(out)) return Refuse(ENOSPC);
    return ::syscall(SYS_copy_file_range, in, inOffset, out, outOffset, count, flags);
}

int rename(const char* from, const char* to) {
    // Refused if either end lies below the folder, so a file can neither be moved into the folder
    // nor out of it.
    if (Fault() == syncml::test::libc::DiskFault::ReadOnly && (Below(from) || Below(to))) return Refuse(EROFS);
    return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

int unlink(const char* path) {
    if (Fault() == syncml::test::libc::DiskFault::ReadOnly && Below(path)) return Refuse(EROFS);
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

int unlinkat(int dir, const char* path, int flags) {
    if (Fault() == syncml::test::libc::DiskFault::ReadOnly && Below(path)) return Refuse(EROFS);
    return static_cast<int>(::syscall(SYS_unlinkat, dir, path, flags));
}

int remove(const char* path) {
    if (Fault() == syncml::test::libc::DiskFault::ReadOnly && Below(path)) return Refuse(EROFS);
    const int r = static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
    // remove also deletes an empty directory: when unlink is turned away with EISDIR or EPERM, it
    // tries again as a directory removal. Any other error is returned as it is.
    if (r == 0 || (errno != EISDIR && errno != EPERM)) return r;
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR));
}

int fsync(int fd) {
    // NoFlush refuses every flush, whatever the folder or the file type.
    if (Fault() == syncml::test::libc::DiskFault::NoFlush) return Refuse(EIO);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

int fdatasync(int fd) {
    if (Fault() == syncml::test::libc::DiskFault::NoFlush) return Refuse(EIO);
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

int syncfs(int fd) {
    if (Fault() == syncml::test::libc::DiskFault::NoFlush) return Refuse(EIO);
    return static_cast<int>(::syscall(SYS_syncfs, fd));
}

}  // extern "C"
#pragma GCC visibility pop
