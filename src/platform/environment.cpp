// The real machine behind Environment.
#include "platform/environment.h"

#include <random>

#include "platform/diagnostics.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ticks.h"

namespace syncml::platform {

int32_t SystemEnvironment::Ticks() { return TickCount(); }

std::time_t SystemEnvironment::Now() { return std::time(nullptr); }

void SystemEnvironment::RandomBytes(unsigned char* out, std::size_t count) {
    std::random_device source;  // the system's random source (/dev/urandom or the CPU's)
    // One draw per output byte, keeping only its low byte; a count of zero writes nothing.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(source() & 0xFF);
}

std::string SystemEnvironment::DumpFolder() {
    // The marker is checked first, so with diagnostics off the folder is never looked at; a
    // missing folder also gives empty, because the library never creates it.
    if (!IsDiagnosticsOn()) return {};
    const std::string folder = DiagnosticsFolder();
    if (folder.empty() || !FileExists(folder)) return {};
    return folder;
}

// Looked up on every call: the calling thread's SyncMLSetThreadDataFolder setting, then
// XDG_DATA_HOME, then HOME; empty when none is absolute.
std::string SystemEnvironment::DataFolder() { return AppDataFolder(); }

std::string SystemEnvironment::TempFolder() { return platform::TempFolder(); }

bool SystemEnvironment::ReadFile(const std::string& path, std::string& bytes) { return ReadWholeFile(path, bytes); }

bool SystemEnvironment::WriteFileAtomically(const std::string& path, const std::string& bytes) {
    return platform::WriteFileAtomically(path, bytes);
}

bool SystemEnvironment::CopyFile(const std::string& from, const std::string& to) {
    return CopyFileOverwrite(from, to);
}

bool SystemEnvironment::ReplaceFile(const std::string& from, const std::string& to) {
    return platform::ReplaceFile(from, to);
}

// True also when nothing was there; false only when the file still exists afterwards.
bool SystemEnvironment::DeleteFile(const std::string& path) { return DeleteFileIfExists(path); }

bool SystemEnvironment::FileExists(const std::string& path) { return platform::FileExists(path); }

bool SystemEnvironment::MakeFolder(const std::string& path) { return MakeDir(path); }

// Each call gives a new environment with its own dump and handle counters.
std::shared_ptr<Environment> MakeSystemEnvironment() { return std::make_shared<SystemEnvironment>(); }

}  // namespace syncml::platform
