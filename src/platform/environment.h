// The machine as a session sees it: clock, randomness, the diagnostics switch
// and the dump counters, the data folder and the file calls of the stores, and
// the stores' handle counters. Every agent and every store holds one (a fresh
// SystemEnvironment unless a test or host gives it another), so that nothing
// of a session is reached through process-wide state and concurrent sessions
// never share a counter. One thread uses an environment at a time.
#pragma once

#include <atomic>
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

    // --- The stores' files ---------------------------------------------------
    // The data folder the store folder lies below (absolute), or empty when
    // there is none; the temporary folder (with a trailing '/') used then.
    virtual std::string DataFolder() = 0;
    virtual std::string TempFolder() = 0;
    // Reads a whole regular file. False when it cannot be opened or read.
    virtual bool ReadFile(const std::string& path, std::string& bytes) = 0;
    // Replaces the file at path with bytes in one step (a temporary file
    // beside it, flushed and renamed over it); false leaves the file as it was.
    virtual bool WriteFileAtomically(const std::string& path, const std::string& bytes) = 0;
    // Copies a regular file to a fresh file at `to`; false leaves no half copy.
    virtual bool CopyFile(const std::string& from, const std::string& to) = 0;
    // Renames a file over another in the same folder in one step.
    virtual bool ReplaceFile(const std::string& from, const std::string& to) = 0;
    // Deletes a file; a missing file is no error.
    virtual bool DeleteFile(const std::string& path) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    // Makes a folder and the missing folders above it (for the user alone).
    virtual bool MakeFolder(const std::string& path) = 0;

    // Numbers of the next read and write dump of this environment's
    // sessions; both start at 1 and are set back at every session start.
    int readDumps = 1;
    int writeDumps = 1;
    void ResetDumpCounters() { readDumps = writeDumps = 1; }
    // Put before the name of every dump and log file of this environment's
    // sessions, so that the agents of one session with several datastores
    // ("Datastore2_") keep their files apart; empty otherwise.
    std::string dumpPrefix;

    // The last handle and temporary uid number a store of this environment
    // handed out (0 before the first): items made within one tick take the
    // next ones instead of waiting for the tick to move. Atomic: a store and
    // its copies share their environment and may be used on different threads.
    std::atomic<int> lastHandle{0};
    std::atomic<int> lastUidNumber{0};

    // The probe meter of the server phase (src/engine/probe_meter.h): a test
    // switch that makes every stop decision the plain whole-probe way too, and
    // what it counted.
    struct ProbeStats {
        bool measureEveryProbe = false;  // also decide by generating and measuring the whole probe
        long long comparedDecisions = 0; // decisions made both ways
        int mismatches = 0;              // where the two ways (or the kept XML length) differed
        long long exactMeasurements = 0; // whole-probe generations made
        long long comparedSizes = 0;     // growing WBXML sizes checked against the whole probe's
        int maxWireExcess = -1 << 30;    // largest (wire size - XML text length) measured
    };
    ProbeStats probe;
};

// The real machine: the monotonic clock, the system's random source, the
// per-user diagnostics marker and folder, the calling thread's data folder
// (SyncMLSetThreadDataFolder, else $XDG_DATA_HOME or $HOME/.local/share) and
// the POSIX file calls.
class SystemEnvironment : public Environment {
public:
    int32_t Ticks() override;
    std::time_t Now() override;
    void RandomBytes(unsigned char* out, std::size_t count) override;
    std::string DumpFolder() override;
    std::string DataFolder() override;
    std::string TempFolder() override;
    bool ReadFile(const std::string& path, std::string& bytes) override;
    bool WriteFileAtomically(const std::string& path, const std::string& bytes) override;
    bool CopyFile(const std::string& from, const std::string& to) override;
    bool ReplaceFile(const std::string& from, const std::string& to) override;
    bool DeleteFile(const std::string& path) override;
    bool FileExists(const std::string& path) override;
    bool MakeFolder(const std::string& path) override;
};

std::shared_ptr<Environment> MakeSystemEnvironment();

}  // namespace syncml::platform
