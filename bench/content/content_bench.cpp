// Benchmarks of the content layer per item: reading, converting to a phone's
// format, merging a phone's update and computing the matching key, for the
// cards and events of the corpus; bytes per second of the item's text and
// items per second. The baseline is a byte copy of the same text (what the
// host did before items were read at all).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/convert.h"
#include "content/match.h"
#include "content/merge.h"

namespace {

using namespace syncml::content;

std::string Load(const char* name) {
    std::ifstream in(std::filesystem::path(CONTENT_CORPUS_DIR) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Sample {
    std::string text;  // one item in the PC's form
    Component item;
    Target phone;
};

// Item 0 of a corpus file, in PC form, and the phone format it goes to.
Sample Make(const char* file, Target phone) {
    syncml::Error error;
    const Component first = ReadItems(Load(file), error).at(0);
    Sample s{ToPcText(first, "bench"), {}, phone};
    s.item = ReadItems(s.text, error).at(0);
    return s;
}

const Sample& Card() {
    static const Sample s = Make("apple_contacts.vcf", {{"text/x-vcard", "2.1"}, nullptr});
    return s;
}

const Sample& Event() {
    static const Sample s = Make("google.ics", {{"text/x-vcalendar", "1.0"}, nullptr});
    return s;
}

const Sample& Pick(const benchmark::State& state) { return state.range(0) == 0 ? Card() : Event(); }

void Count(benchmark::State& state, const Sample& s) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(state.range(0) == 0 ? "card" : "event");
}

void BM_CopyBaseline(benchmark::State& state) {
    const Sample& s = Pick(state);
    for (auto _ : state) {
        std::string copy = s.text;
        benchmark::DoNotOptimize(copy.data());
    }
    Count(state, s);
}

void BM_Read(benchmark::State& state) {
    const Sample& s = Pick(state);
    syncml::Error error;
    for (auto _ : state) benchmark::DoNotOptimize(ReadItems(s.text, error));
    Count(state, s);
}

void BM_ToPhone(benchmark::State& state) {
    const Sample& s = Pick(state);
    for (auto _ : state) benchmark::DoNotOptimize(ToPeer(s.item, s.phone).text);
    Count(state, s);
}

void BM_MergePhoneUpdate(benchmark::State& state) {
    const Sample& s = Pick(state);
    syncml::Error error;
    const Component update = ReadItems(ToPeer(s.item, s.phone).text, error).at(0);
    for (auto _ : state) benchmark::DoNotOptimize(Merge(s.item, update, s.phone));
    Count(state, s);
}

void BM_MatchKey(benchmark::State& state) {
    const Sample& s = Pick(state);
    for (auto _ : state) benchmark::DoNotOptimize(MatchKey(s.item));
    Count(state, s);
}

BENCHMARK(BM_CopyBaseline)->Arg(0)->Arg(1);
BENCHMARK(BM_Read)->Arg(0)->Arg(1);
BENCHMARK(BM_ToPhone)->Arg(0)->Arg(1);
BENCHMARK(BM_MergePhoneUpdate)->Arg(0)->Arg(1);
BENCHMARK(BM_MatchKey)->Arg(0)->Arg(1);

}  // namespace
