// The process's resident memory, for tests that bound what an input costs:
// the current size, the peak since the last ResetResidentPeak, and whether
// the numbers mean anything in this build.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace syncml::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SYNCML_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SYNCML_TEST_SANITIZED 1
#endif
#endif
#ifdef SYNCML_TEST_SANITIZED
// AddressSanitizer holds freed memory back (its quarantine) and ThreadSanitizer
// keeps shadow memory for every byte touched: resident memory says nothing
// there, and the sanitizers' own checks take the place of the measure.
inline constexpr bool kMeasureMemory = false;
#else
inline constexpr bool kMeasureMemory = true;
#endif

// A field of /proc/self/status in KB ("VmRSS:", "VmHWM:"), -1 when unknown.
inline long StatusKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n);
    }
    std::fclose(f);
    return kb;
}

inline long ResidentKb() { return StatusKb("VmRSS:"); }

// The peak (VmHWM) starts again from the present size; false when it cannot.
inline bool ResetResidentPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace syncml::test
