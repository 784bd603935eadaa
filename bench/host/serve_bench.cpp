// Many phones at once through `serve --per-phone`: each phone a simulated one
// (its own thread, posting straight to SyncServer::Answer, no sockets) whose
// first session brings the 1,000 contacts of its PC folder over. The process
// CPU of N phones at once against N times that of one tells whether sessions
// slow each other down (a shared lock, a shared cache line); the wall time
// tells whether a second core helps.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/http/sync_server.h"
#include "phone_sim.h"
#include "resp_uri.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using syncml::host::HttpPost;
using syncml::host::ServeConfig;
using syncml::host::SyncServer;
using syncml::sim::SimulatedPhone;

constexpr int kContacts = 1000;

// A plain name: serve --per-phone names the phone's folder after it as it is.
std::string PhoneId(int i) {
    std::string id = "phone";
    id += std::to_string(1000000 + i);
    return id;
}

// The PC folder of each phone, as serve --per-phone names it.
void MakeFolders(const fs::path& data, int phones) {
    for (int p = 0; p < phones; ++p) {
        const fs::path folder = data / PhoneId(p) / "contacts";
        fs::create_directories(folder);
        for (int c = 0; c < kContacts; ++c) {
            std::ofstream(folder / (std::to_string(c) + ".vcf"))
                << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Person" << c << ";Phone" << p << "\r\nTEL:+1555" << c
                << "\r\nEND:VCARD\r\n";
        }
    }
}

// One whole session of the phone; false when it did not complete.
bool Session(SyncServer& server, SimulatedPhone& phone) {
    phone.BeginPhoneSession("./contacts");
    const char* type = syncml::sim::ContentTypeOf(phone.Config().codec);
    std::vector<unsigned char> buf(1 << 20);
    std::string path = "/sync";
    for (int i = 0; i < 400; ++i) {
        int len = static_cast<int>(buf.size());
        if (!SimulatedPhone::Receive(&phone, buf.data(), &len, type)) return false;
        const bool closing = phone.SessionComplete();
        HttpPost post;
        post.contentType = type;
        post.body.assign(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len));
        post.remoteAddr = "127.0.0.1";
        post.path = path;
        post.host = "127.0.0.1:1";
        auto answer = server.Answer(post);
        if (answer.status != 200) return false;
        if (closing) return true;
        path = syncml::test::NextPath(answer.body, path);
        SimulatedPhone::Send(&phone, reinterpret_cast<unsigned char*>(answer.body.data()),
                             static_cast<int>(answer.body.size()), type);
    }
    return false;
}

void BM_PhonesAtOnce(benchmark::State& state) {
    const int phones = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<syncml::test::TempHome>();
        ServeConfig config;
        config.data = home->root() / "pc";
        config.perPhone = true;
        config.maxSessions = phones;
        MakeFolders(config.data, phones);
        SyncServer server(config);
        std::string error;
        if (!server.Prepare(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<std::unique_ptr<SimulatedPhone>> sims;
        for (int p = 0; p < phones; ++p) {
            syncml::sim::PhoneConfig pc;
            pc.deviceId = PhoneId(p);
            pc.maxMsgSize = 65536;
            sims.push_back(std::make_unique<SimulatedPhone>(pc));
            sims.back()->AddDatastore("./contacts", "text/x-vcard", "2.1");
        }
        state.ResumeTiming();
        std::vector<std::thread> threads;
        std::vector<int> ok(static_cast<std::size_t>(phones), 0);
        for (int p = 0; p < phones; ++p) {
            threads.emplace_back([&, p] { ok[static_cast<std::size_t>(p)] = Session(server, *sims[static_cast<std::size_t>(p)]); });
        }
        for (auto& t : threads) t.join();
        // The sessions' folders are written once each agent is done.
        while (server.SessionsEnded() < phones) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.PauseTiming();
        for (int p = 0; p < phones; ++p) {
            if (!ok[static_cast<std::size_t>(p)] ||
                sims[static_cast<std::size_t>(p)]->FindDatastore("./contacts")->items.size() != kContacts) {
                state.SkipWithError(("a session did not bring the contacts over: ok " + std::to_string(ok[static_cast<std::size_t>(p)]) + ", items " + std::to_string(sims[static_cast<std::size_t>(p)]->FindDatastore("./contacts")->items.size()) + (sims[static_cast<std::size_t>(p)]->Log().problems.empty() ? std::string() : ", " + sims[static_cast<std::size_t>(p)]->Log().problems.front())).c_str());
                return;
            }
        }
        state.ResumeTiming();
    }
    state.counters["phones"] = phones;
    state.counters["items"] = benchmark::Counter(static_cast<double>(phones) * kContacts, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PhonesAtOnce)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

}  // namespace
