// Store benchmarks: load, save and queries over 1,000 / 10,000 / 100,000
// items, beside plain fread/fwrite of the same bytes for a ratio in one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "syncml/store.h"

namespace {

namespace fs = std::filesystem;

// Points the data folder at a scratch folder for the whole run and removes it
// at exit, so the benchmark never touches the user's real stores.
class ScratchHome {
public:
    ScratchHome() {
        std::string pattern = (fs::temp_directory_path() / "syncml-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
    }
    ~ScratchHome() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

ScratchHome& Home() {
    static ScratchHome home;
    return home;
}

// Every store size keeps its file in a data folder of its own.
void UseHomeFor(int n) {
    const fs::path folder = Home().root() / std::to_string(n);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
}

class Probe : public CSyncMLDB_CT {
public:
    using CSyncMLDB_CT::_FindEntry;
    using CSyncMLDB_CT::_GetSaveFileName;
};

std::string Uid(int i) {
    return "uid-" + std::to_string(i);
}

// A vCard of about 120 bytes, different for every item.
std::string Card(int i) {
    std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person;Number ";
    card += std::to_string(i);
    card += "\r\nTEL;CELL:+4915112345678\r\nEMAIL:someone@example.org\r\nEND:VCARD\r\n";
    return card;
}

// A store of n items, all synced or all pending adds.
std::unique_ptr<Probe> MakeStore(int n, bool synced) {
    UseHomeFor(n);
    auto store = std::make_unique<Probe>();
    for (int i = 0; i < n; ++i) {
        const CxString uid = Uid(i);
        const int handle = store->AddItem(Card(i), &uid);
        if (synced) store->CompleteAdd(handle);
    }
    store->UpdateAnchor("20240101T000000Z");
    return store;
}

// One synced store per size, saved once, reused by the read-only benchmarks.
Probe& SavedStore(int n) {
    static std::map<int, std::unique_ptr<Probe>> stores;
    auto& slot = stores[n];
    UseHomeFor(n);
    if (!slot) {
        slot = MakeStore(n, true);
        if (slot->Save() != 1) std::abort();
    }
    return *slot;
}

std::size_t FileSize(Probe& store) {
    return static_cast<std::size_t>(fs::file_size(store._GetSaveFileName()));
}

void Counters(benchmark::State& state, int n, std::size_t bytes) {
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_StoreLoad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t bytes = FileSize(SavedStore(n));
    CSyncMLDB_CT store;
    for (auto _ : state) {
        if (store.Load() != 1) state.SkipWithError("load failed");
    }
    Counters(state, n, bytes);
}

void BM_StoreSave(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Probe& store = SavedStore(n);
    const std::size_t bytes = FileSize(store);
    for (auto _ : state) {
        if (store.Save() != 1) state.SkipWithError("save failed");
    }
    Counters(state, n, bytes);
}

// The floor for Load: reading the same file whole with fread.
void BM_BaselineFread(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Probe& store = SavedStore(n);
    const std::string path = store._GetSaveFileName();
    const std::size_t bytes = FileSize(store);
    std::vector<char> buffer(bytes);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(buffer.data(), 1, bytes, f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
    }
    Counters(state, n, bytes);
}

// The floor for Save: writing the same number of bytes with fwrite, without
// and with the flush to disk that a crash-safe save needs.
void WriteBaseline(benchmark::State& state, bool flush) {
    const int n = static_cast<int>(state.range(0));
    const std::size_t bytes = FileSize(SavedStore(n));
    const std::string path = (Home().root() / "baseline.bin").string();
    const std::vector<char> buffer(bytes, 'x');
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(buffer.data(), 1, bytes, f);
        if (flush) {
            std::fflush(f);
            fsync(fileno(f));
        }
        std::fclose(f);
    }
    Counters(state, n, bytes);
}

void BM_BaselineFwrite(benchmark::State& state) {
    WriteBaseline(state, false);
}

void BM_BaselineFwriteFsync(benchmark::State& state) {
    WriteBaseline(state, true);
}

// The agent's pass over the pending adds: GetPreAddItem(0 .. n-1).
void BM_PreAddWalk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto store = MakeStore(n, false);
    CxString uid, parent;
    const char* data = nullptr;
    int length = 0;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            if (store->GetPreAddItem(i, uid, data, length, parent) != 1) state.SkipWithError("missing item");
        }
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The host's pass after a read session: GetItemByIndex(0 .. n-1) with copies.
void BM_ItemByIndexWalk(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Probe& store = SavedStore(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            int handle = 0, length = 0;
            char* data = nullptr;
            store.GetItemByIndex(i, handle, data, length);
            delete[] data;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FindByUid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Probe& store = SavedStore(n);
    std::vector<CxString> uids;
    for (int i = 0; i < n; ++i) uids.push_back(Uid((i * 7919) % n));
    for (auto _ : state) {
        for (const CxString& uid : uids) benchmark::DoNotOptimize(store._FindEntry(uid));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FindByHandle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Probe& store = SavedStore(n);
    std::vector<int> handles;
    for (int i = 0; i < n; ++i) {
        char* data = nullptr;
        int handle = 0, length = 0;
        store.GetItemByIndex((i * 7919) % n, handle, data, length);
        delete[] data;
        handles.push_back(handle);
    }
    for (auto _ : state) {
        for (int handle : handles) benchmark::DoNotOptimize(store._FindEntry(handle));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Deleting every other item, one completed delete at a time: removal from
// the middle of the list.
void BM_DeleteEveryOther(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto store = MakeStore(n, true);
        std::vector<CxString> uids;
        for (int i = 0; i < n; i += 2) uids.push_back(Uid(i));
        state.ResumeTiming();
        for (const CxString& uid : uids) store->CompleteDelete(store->DeleteItem(uid));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (n / 2));
}

// Load and Save timed beside the plain I/O of the same bytes in the same iteration, so that
// both see the same machine load (wall time; Save and the plain write both flush to disk).
// Counters: ours_ms, plain_ms and ratio = ours / plain (the target is at most 2). For Load a
// second floor, "parse_ms", reads the file and copies every record's data into a string of
// its own: the least any loader that keeps the items in memory does.
double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Walks the records of a store file (layout in docs/dbx-format.md), copying every data.
std::size_t ParseRecords(const std::vector<char>& bytes, std::vector<std::string>& out) {
    auto readInt = [&](std::size_t& at) {
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    std::size_t at = 0;
    const int32_t count = readInt(at);
    at += static_cast<std::size_t>(readInt(at)) + 1;  // anchor
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count && at < bytes.size(); ++i) {
        at += 4;                                          // handle
        at += static_cast<std::size_t>(readInt(at)) + 1;  // uid
        const auto data = static_cast<std::size_t>(readInt(at));
        out.emplace_back(bytes.data() + at, data);
        at += data;
        const auto parent = static_cast<std::size_t>(readInt(at));
        if (parent > 0) at += parent + 1;
    }
    return out.size();
}

void BM_LoadVsPlainRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Probe& saved = SavedStore(n);
    const std::string path = saved._GetSaveFileName();
    const std::size_t bytes = FileSize(saved);
    std::vector<char> buffer(bytes);
    std::vector<std::string> records;
    double ours = 0, plain = 0, parse = 0;
    for (auto _ : state) {
        // Into an empty store, as a host loads; the store is released outside the timing.
        state.PauseTiming();
        auto store = std::make_unique<CSyncMLDB_CT>();
        state.ResumeTiming();
        auto t = std::chrono::steady_clock::now();
        if (store->Load() != 1 || store->GetItemCount() != n) state.SkipWithError("load failed");
        ours += Seconds(t);
        t = std::chrono::steady_clock::now();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(buffer.data(), 1, bytes, f);
        std::fclose(f);
        plain += Seconds(t);
        t = std::chrono::steady_clock::now();
        if (got != bytes || ParseRecords(buffer, records) != static_cast<std::size_t>(n)) {
            state.SkipWithError("plain parse failed");
        }
        parse += Seconds(t);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    const double k = 1e3 / static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours * k;
    state.counters["plain_ms"] = plain * k;
    state.counters["parse_ms"] = (plain + parse) * k;
    state.counters["ratio"] = ours / plain;
    state.counters["vs_parse"] = ours / (plain + parse);
}

void BM_SaveVsPlainWrite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Probe& store = SavedStore(n);
    const std::size_t bytes = FileSize(store);
    const std::string path = (Home().root() / "baseline.bin").string();
    const std::vector<char> buffer(bytes, 'x');
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto t = std::chrono::steady_clock::now();
        if (store.Save() != 1) state.SkipWithError("save failed");
        ours += Seconds(t);
        t = std::chrono::steady_clock::now();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(buffer.data(), 1, bytes, f);
        std::fflush(f);
        fsync(fileno(f));
        std::fclose(f);
        plain += Seconds(t);
    }
    const double k = 1e3 / static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours * k;
    state.counters["plain_ms"] = plain * k;
    state.counters["ratio"] = ours / plain;
}

#define STORE_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_StoreLoad) STORE_SIZES;
BENCHMARK(BM_BaselineFread) STORE_SIZES;
BENCHMARK(BM_StoreSave) STORE_SIZES;
BENCHMARK(BM_BaselineFwrite) STORE_SIZES;
BENCHMARK(BM_BaselineFwriteFsync) STORE_SIZES;
BENCHMARK(BM_PreAddWalk) STORE_SIZES;
BENCHMARK(BM_ItemByIndexWalk) STORE_SIZES;
BENCHMARK(BM_FindByUid) STORE_SIZES;
BENCHMARK(BM_FindByHandle) STORE_SIZES;
BENCHMARK(BM_DeleteEveryOther) STORE_SIZES->Iterations(3);
BENCHMARK(BM_LoadVsPlainRead) STORE_SIZES;
BENCHMARK(BM_SaveVsPlainWrite) STORE_SIZES;
#undef STORE_SIZES

}  // namespace
