// The transcript of a session against the simulated phone (each message with
// its direction, wire length, checksum and XML text) and its comparison with
// a recorded one: the first differing line is reported.
// SYNCML_GOLDEN_UPDATE=1 rewrites the recorded file instead.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "phone_sim.h"
#include "support/temp_home.h"

namespace syncml::test {

inline std::string Hex64(unsigned long long v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", v);
    return text;
}
inline unsigned long long Fnv1a(const std::string& bytes) {
    unsigned long long h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Appends the messages of the phone's last session to out.
inline void Transcribe(const syncml::sim::SimulatedPhone& phone, int session, int result, std::ostringstream& out) {
    out << "#### session " << session << " result " << result << "\n";
    int n = 0;
    for (const auto& m : phone.Log().messages) {
        out << "== " << ++n << (m.fromPhone ? " phone->pc " : " pc->phone ") << m.bytes.size() << " bytes fnv "
            << Hex64(Fnv1a(m.bytes)) << "\n"
            << m.xml << "\n";
    }
}

inline std::filesystem::path GoldenFile(const std::string& name) {
    return std::filesystem::path(SYNCML_GOLDEN_DIR) / (name + ".txt");
}

// Compares the transcript with the recorded one of this name (or records it).
inline void CompareWithGolden(const std::string& name, const std::string& actual) {
    const std::filesystem::path file = GoldenFile(name);
    if (const char* update = std::getenv("SYNCML_GOLDEN_UPDATE"); update != nullptr && *update == '1') {
        std::ofstream(file, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << file;
    }
    const std::string expected = ReadFile(file);
    ASSERT_FALSE(expected.empty()) << "no transcript " << file << " (run with SYNCML_GOLDEN_UPDATE=1)";
    if (actual == expected) return;
    std::istringstream a(actual), e(expected);
    std::string la, le;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreE = static_cast<bool>(std::getline(e, le));
        if (!moreA && !moreE) break;
        if (la != le || moreA != moreE) {
            FAIL() << name << ": line " << line << " differs\n  expected: " << le.substr(0, 400)
                   << "\n  actual:   " << la.substr(0, 400);
        }
    }
}

}  // namespace syncml::test
