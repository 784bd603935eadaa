// A test environment: a clock that moves only when read (one tick per read,
// from a fixed start), a fixed calendar time, counting "random" bytes, and
// diagnostics that are off unless a folder is given; the files and data folder
// are the machine's. Sessions run with it exchange the same bytes on every run.
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"

namespace syncml::test {

class FakeEnvironment : public platform::SystemEnvironment {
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

// The machine with a tick count a test scripts: the given values in order,
// the last one repeated when they run out (0 when there are none).
class ScriptedTicks : public platform::SystemEnvironment {
public:
    explicit ScriptedTicks(std::vector<int32_t> values) : values_(std::move(values)) {}
    int32_t Ticks() override {
        if (values_.empty()) return 0;
        return values_[next_ < values_.size() ? next_++ : values_.size() - 1];
    }

private:
    std::vector<int32_t> values_;
    std::size_t next_ = 0;
};

}  // namespace syncml::test
