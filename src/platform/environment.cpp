// The real machine behind Environment.
#include "platform/environment.h"

#include <random>

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/ticks.h"

namespace syncml::platform {

int32_t SystemEnvironment::Ticks() { return TickCount(); }

std::time_t SystemEnvironment::Now() { return std::time(nullptr); }

void SystemEnvironment::RandomBytes(unsigned char* out, std::size_t count) {
    std::random_device source;  // the system's random source (/dev/urandom or the CPU's)
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(source() & 0xFF);
}

std::string SystemEnvironment::DumpFolder() {
    if (!IsDiagnosticsOn()) return {};
    const std::string folder = DiagnosticsFolder();
    if (folder.empty() || !FileExists(folder)) return {};
    return folder;
}

std::shared_ptr<Environment> MakeSystemEnvironment() { return std::make_shared<SystemEnvironment>(); }

}  // namespace syncml::platform
