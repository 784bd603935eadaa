// The host's cycle of an incremental session on a datastore folder of N items
// with 10 changed files: the store loaded, the folder scanned against the
// index, the changes entered, the session (a stand-in that acknowledges what
// the PC sends, as a phone would), the store saved and the index written.
// The protocol's share for 10 changes is small and the same at every size;
// what grows with N is the host's own work on the folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/session/session_driver.h"
#include "fake_session.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace syncml::host;

std::string Card(int i, int rev) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person%d;Test;;;\r\nFN:Test Person %d rev %d\r\nTEL:+1555%07d\r\n"
                  "EMAIL:p%d@example.org\r\nEND:VCARD\r\n",
                  i, i, rev, i, i);
    return text;
}

std::string FileName(int i) {
    std::string name = "c";
    name += std::to_string(i);
    name += ".vcf";
    return name;
}

void BM_IncrementalSessionTenChanges(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    syncml::test::TempHome home;
    const fs::path data = home.root() / "pc";
    const fs::path folder = data / "contacts";
    fs::create_directories(folder);
    std::string error;
    if (!UseStoresOf(data, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < items; ++i) std::ofstream(folder / FileName(i)) << Card(i, 0);
    // Older than the two seconds within which a file's time is not trusted.
    for (const auto& e : fs::directory_iterator(folder))
        fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::minutes(1));
    syncml::host::test::FakeSession session;
    const DatastoreInfo& contacts = *FindDatastore("contacts");
    DatastoreSyncReport report;
    for (int i = 0; i < 2; ++i) {  // the first sync, then the PC's items go out
        if (!SyncDatastore(session, data, contacts, report, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    int rev = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++rev;
        for (int c = 0; c < 10; ++c) {
            const int i = (rev * 10 + c) % items;
            std::ofstream(folder / FileName(i)) << Card(i, rev);
        }
        state.ResumeTiming();
        if (!SyncDatastore(session, data, contacts, report, error) || report.plan.modified != 10) {
            state.SkipWithError(("the session failed: " + error).c_str());
            return;
        }
    }
    state.counters["items"] = items;
}
BENCHMARK(BM_IncrementalSessionTenChanges)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
