// The machine as a session sees it: clock, randomness, the diagnostics switch
// and the dump counters, and where stores keep their files. Every agent holds
// one (a fresh SystemEnvironment unless a test or host gives it another), so
// that nothing of a session is reached through process-wide state and
// concurrent sessions never share a counter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace syncml::platform {

class Environment {
public:
    virtual ~Environment() = default;

    // Milliseconds from an arbitrary start, wrapping as a signed 32-bit value.
    virtual int32_t Ticks() = 0;
    // Calendar time (seconds since the epoch).
    virtual std::time_t Now() = 0;
    // Fills out with unpredictable bytes.
    virtual void RandomBytes(unsigned char* out, std::size_t count) = 0;
    // The diagnostics folder (with a trailing '/') when diagnostics are on
    // and the folder exists, else empty; tested afresh on every call.
    virtual std::string DumpFolder() = 0;

    // Numbers of the next read and write dump of this environment's
    // sessions; both start at 1 and are set back at every session start.
    int readDumps = 1;
    int writeDumps = 1;
    void ResetDumpCounters() { readDumps = writeDumps = 1; }

    // The probe meter of the server phase (src/engine/probe_meter.h): a test
    // switch that makes every stop decision the plain whole-probe way too, and
    // what it counted.
    struct ProbeStats {
        bool measureEveryProbe = false;  // also decide by generating and measuring the whole probe
        long long comparedDecisions = 0; // decisions made both ways
        int mismatches = 0;              // where the two ways (or the kept XML length) differed
        long long exactMeasurements = 0; // whole-probe generations made
        int maxWireExcess = -1 << 30;    // largest (wire size - XML text length) measured
    };
    ProbeStats probe;
};

// The real machine: the monotonic clock, the system's random source, the
// per-user diagnostics marker and folder.
class SystemEnvironment : public Environment {
public:
    int32_t Ticks() override;
    std::time_t Now() override;
    void RandomBytes(unsigned char* out, std::size_t count) override;
    std::string DumpFolder() override;
};

std::shared_ptr<Environment> MakeSystemEnvironment();

}  // namespace syncml::platform
