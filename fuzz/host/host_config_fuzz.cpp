// Fuzz target: the config file of syncml-host. A file that is taken must be
// written back into a form that reads the same, and must hold no password.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/config/host_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace syncml::host;
    const std::string text(reinterpret_cast<const char*>(data), size);
    HostConfig config, again;
    std::string error;
    if (!ParseConfig(text, config, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (config.entries.size() > kMaxConfigEntries) std::abort();
    for (const ConfigEntry& e : config.entries) {
        if (!ValidConfigName(e.name) || e.values.size() > kMaxConfigValues) std::abort();
        for (const auto& value : e.values) {
            if (value.first == "password") std::abort();
        }
    }
    const std::string written = FormatConfig(config);
    if (!ParseConfig(written, again, error) || FormatConfig(again) != written) std::abort();
    return 0;
}
