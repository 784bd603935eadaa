// Runs one whole session with the simulated phone and prints what it cost, for measurements
// outside Google Benchmark: callgrind (collect only inside MeasuredSession, see
// callgrind_per_item.sh) and the process's peak RSS.
//   session_run pc2phone|phone2pc ITEMS [MAX_MSG_SIZE]
// Output, one line: direction items messages cpu_ms us_per_item maxrss_kb. Exit status 1 when
// the session did not deliver the items, 2 for bad arguments.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "session_case.h"

namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The measured part alone; kept out of line so callgrind can collect inside it only.
__attribute__((noinline)) int MeasuredSession(syncml::bench::SessionCase& session) { return session.Run(); }

}  // namespace

int main(int argc, char** argv) {
    syncml::bench::Direction direction{};
    if (argc < 3 || !syncml::bench::ParseDirection(argv[1], direction)) {
        std::fprintf(stderr, "usage: session_run pc2phone|phone2pc ITEMS [MAX_MSG_SIZE]\n");
        return 2;
    }
    const int items = std::atoi(argv[2]);
    const int maxMsgSize = argc > 3 ? std::atoi(argv[3]) : 16384;
    if (items <= 0 || maxMsgSize < 1024) {
        std::fprintf(stderr, "session_run: ITEMS must be positive, MAX_MSG_SIZE at least 1024\n");
        return 2;
    }
    syncml::bench::SessionCase session(direction, items, maxMsgSize);
    if (!session.Prepare()) {
        std::fprintf(stderr, "session_run: the empty first session failed\n");
        return 1;
    }
    const double start = CpuSeconds();
    const int rc = MeasuredSession(session);
    const double seconds = CpuSeconds() - start;
    const syncml::bench::SessionResult result = session.Check(rc);
    if (!result.ok) {
        std::fprintf(stderr, "session_run: %s\n", result.failure.c_str());
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %d %d %.1f %.2f %ld\n", syncml::bench::DirectionName(direction), items, result.messages,
                seconds * 1e3, seconds * 1e6 / items, usage.ru_maxrss);
    return 0;
}
