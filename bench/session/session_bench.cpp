// Whole sessions with the simulated phone in process, PC->phone and phone->PC, 100 to 100,000
// contacts: CPU time per item of the session alone (setup excluded), its ratio to the
// 100-item figure ("vs_100": flat means about 1), and the heap the session needed beyond what
// was live when it began, without what the phone's session log keeps ("heap_per_item"), so
// that growth with the number of messages shows. A second group runs 10,000 items in messages
// of 4 KB to 64 KB: the heap must stay the same while the number of messages changes 16-fold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>
#include <utility>

#include "session_case.h"
#include "support/counting_allocator.h"

namespace {

using syncml::bench::Direction;
using syncml::bench::SessionCase;
using syncml::bench::SessionResult;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Per-item time of the smallest size seen per direction, for the flatness ratio.
std::map<Direction, double>& SmallestPerItem() {
    static std::map<Direction, double> seen;
    return seen;
}

struct Measured {
    double seconds = 0;
    double sessionHeap = 0;  // peak above the start, without the phone's log
    SessionResult result;
};

// One session: prepared outside the measurement, run, checked. False (with the state marked
// as failed) when it did not produce both sides' items.
bool RunOne(benchmark::State& state, Direction direction, int items, int maxMsgSize, Measured& out) {
    SessionCase session(direction, items, maxMsgSize);
    if (!session.Prepare()) {
        state.SkipWithError("the empty first session failed");
        return false;
    }
    syncml::test::heap::ResetPeak();
    const std::size_t before = syncml::test::heap::InUse();
    const double start = CpuSeconds();
    const int rc = session.Run();
    out.seconds = CpuSeconds() - start;
    const std::size_t peak = syncml::test::heap::Peak();
    out.result = session.Check(rc);
    if (!out.result.ok) {
        state.SkipWithError(out.result.failure.c_str());
        return false;
    }
    out.sessionHeap = static_cast<double>(peak - before) - static_cast<double>(out.result.logBytes);
    return true;
}

void BM_Session(benchmark::State& state, Direction direction) {
    const int items = static_cast<int>(state.range(0));
    double seconds = 0, heap = 0;
    Measured m;
    for (auto _ : state) {
        if (!RunOne(state, direction, items, 16384, m)) return;
        state.SetIterationTime(m.seconds);
        seconds += m.seconds;
        heap = std::max(heap, m.sessionHeap);
    }
    const double perItem = seconds / static_cast<double>(state.iterations()) / items;
    auto& smallest = SmallestPerItem();
    if (items == 100) smallest[direction] = perItem;
    state.counters["us_per_item"] = perItem * 1e6;
    if (smallest.count(direction)) state.counters["vs_100"] = perItem / smallest[direction];
    state.counters["messages"] = m.result.messages;
    state.counters["wire_per_item"] = static_cast<double>(m.result.wireBytes) / items;
    state.counters["heap_per_item"] = heap / items;
}

void BM_SessionHeapByMessageSize(benchmark::State& state, Direction direction) {
    const int items = 10000;
    const int maxMsgSize = static_cast<int>(state.range(0));
    Measured m;
    for (auto _ : state) {
        if (!RunOne(state, direction, items, maxMsgSize, m)) return;
        state.SetIterationTime(m.seconds);
    }
    state.counters["messages"] = m.result.messages;
    state.counters["heap_kb"] = m.sessionHeap / 1024;
    state.counters["log_kb"] = static_cast<double>(m.result.logBytes) / 1024;
}

// Timed by the session's CPU time (UseManualTime): the machines are shared. Fewer iterations
// for the larger sizes keep a whole run within minutes; 100,000 items run once.
const int kRegistered = [] {
    const std::pair<Direction, const char*> directions[] = {{Direction::PcToPhone, "pc2phone"},
                                                            {Direction::PhoneToPc, "phone2pc"}};
    const std::pair<int, int> sizes[] = {{100, 50}, {1000, 10}, {10000, 3}, {100000, 1}};
    for (const auto& [direction, name] : directions) {
        for (const auto& [items, iterations] : sizes) {
            benchmark::RegisterBenchmark((std::string("BM_Session/") + name).c_str(), BM_Session, direction)
                ->Arg(items)
                ->Iterations(iterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (const auto& [direction, name] : directions) {
        benchmark::RegisterBenchmark((std::string("BM_SessionHeapByMessageSize/") + name).c_str(),
                                     BM_SessionHeapByMessageSize, direction)
            ->Arg(4096)
            ->Arg(16384)
            ->Arg(65536)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

}  // namespace
