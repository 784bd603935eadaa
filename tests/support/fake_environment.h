// A test environment: a clock that moves only when read (one tick per read,
// from a fixed start), a fixed calendar time, counting "random" bytes, and
// diagnostics that are off unless a folder is given. Sessions run with it
// exchange the same bytes on every run.
#pragma once

#include <string>

#include "platform/environment.h"

namespace syncml::test {

class FakeEnvironment : public platform::Environment {
public:
    int32_t ticks = 100000;
    std::time_t now = 1767225600;  // 2026-01-01 00:00:00 UTC
    unsigned char nextRandom = 0;
    std::string dumpFolder;  // non-empty: diagnostics on, dumps go here (with a trailing '/')

    int32_t Ticks() override { return ticks++; }
    std::time_t Now() override { return now; }
    void RandomBytes(unsigned char* out, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) out[i] = nextRandom++;
    }
    std::string DumpFolder() override { return dumpFolder; }
};

}  // namespace syncml::test
