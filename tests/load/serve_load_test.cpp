// `serve` under load: 200 sessions from simulated phones one after the other,
// then 200 more with 8 phones at a time, each phone with a folder of its own
// (folder-per-phone mode) and two sessions per phone (the second carries a new
// card from the phone). No session fails, the process keeps no file descriptor
// and no memory per session, and every phone's folder and store end with
// exactly the cards of that phone and the PC.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/folders/item_form.h"
#include "core/http/sync_server.h"
#include "host/resp_uri.h"
#include "phone_sim.h"
#include "support/resident_memory.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using syncml::host::ServeConfig;
using syncml::host::SyncServer;
using syncml::sim::SimulatedPhone;

using syncml::test::kMeasureMemory;
using syncml::test::ResidentKb;

constexpr int kPhones = 100;  // per phase; two sessions each
constexpr int kConcurrent = 8;

std::string Numbered(const char* prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

std::string PhoneCard(int phone, int card) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\nN:" + Numbered("Phone", phone) + ";" + Numbered("Card", card) +
           "\r\nEND:VCARD\r\n";
}

int OpenFiles() {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}


// One phone: its simulator and the number of sessions it completed.
struct Phone {
    std::unique_ptr<SimulatedPhone> sim;
    int index = 0;
    int completed = 0;
    std::string failure;  // the first thing that went wrong, empty when none
};

// Runs one session of `phone` against the server over a fresh HTTP connection.
bool Session(Phone& phone, int port) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    SimulatedPhone& sim = *phone.sim;
    sim.BeginPhoneSession("./contacts");
    const char* type = syncml::sim::ContentTypeOf(sim.Config().codec);
    std::vector<unsigned char> buf(1 << 18);
    std::string path = "/sync";
    for (int i = 0; i < 40; ++i) {
        int len = static_cast<int>(buf.size());
        if (!SimulatedPhone::Receive(&sim, buf.data(), &len, type)) break;
        const bool closing = sim.SessionComplete();
        auto res = client.Post(path.c_str(), std::string(reinterpret_cast<char*>(buf.data()), static_cast<std::size_t>(len)),
                               type);
        if (!res || res->status != 200) {
            phone.failure = res ? Numbered("HTTP ", res->status) + ": " + res->body : "no answer";
            return false;
        }
        if (closing) break;
        path = syncml::test::NextPath(res->body, path);
        SimulatedPhone::Send(&sim, reinterpret_cast<unsigned char*>(res->body.data()),
                             static_cast<int>(res->body.size()), type);
    }
    if (!sim.SessionComplete() || !sim.Log().problems.empty()) {
        phone.failure = "session incomplete";
        return false;
    }
    ++phone.completed;
    return true;
}

class ServeLoad : public ::testing::Test {
protected:
    syncml::test::TempHome home_;
    std::unique_ptr<SyncServer> server_;
    std::future<void> runner_;
    std::atomic<int> failedLogLines_{0};

    void SetUp() override {
        ServeConfig config;
        config.data = home_.root() / "pc";
        config.port = 0;
        config.perPhone = true;
        config.maxSessions = kConcurrent;
        config.idleTimeout = 30s;
        config.log = [this](const std::string& line) {
            if (line.find("result=ok") == std::string::npos) {
                ++failedLogLines_;
                std::fprintf(stderr, "%s\n", line.c_str());
            }
        };
        server_ = std::make_unique<SyncServer>(config);
        std::string error;
        ASSERT_TRUE(server_->Bind(error)) << error;
        runner_ = std::async(std::launch::async, [this] { server_->Run(); });
    }
    void TearDown() override {
        server_->Stop();
        runner_.wait();
    }

    std::vector<Phone> MakePhones(int first, int count) {
        std::vector<Phone> phones(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            Phone& p = phones[static_cast<std::size_t>(i)];
            p.index = first + i;
            syncml::sim::PhoneConfig config;
            config.deviceId = Numbered("IMEI:35000000", 1000000 + p.index);
            config.codec = p.index % 2 ? syncml::sim::Codec::Xml : syncml::sim::Codec::Wbxml;
            p.sim = std::make_unique<SimulatedPhone>(config);
            auto& contacts = p.sim->AddDatastore("./contacts", "text/x-vcard", "2.1");
            for (int c = 0; c < 3; ++c) contacts.Add(PhoneCard(p.index, c));
        }
        return phones;
    }

    // Two sessions for the phone; the second brings one more card.
    static void TwoSessions(Phone& p, int port) {
        if (!Session(p, port)) return;
        p.sim->FindDatastore("./contacts")->Add(PhoneCard(p.index, 3));
        Session(p, port);
    }

    void WaitForSessions(int count) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (server_->SessionsEnded() < count && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
        ASSERT_EQ(server_->SessionsEnded(), count);
    }

    // Every phone's folder holds exactly its four cards, as files, and the phone the same four.
    void ExpectFolders(const std::vector<Phone>& phones) {
        int checked = 0;
        for (const Phone& p : phones) {
            SCOPED_TRACE(p.sim->Config().deviceId);
            ASSERT_EQ(p.completed, 2) << p.failure;
            fs::path folder;
            for (const auto& e : fs::directory_iterator(home_.root() / "pc")) {
                if (e.path().filename().string().find(Numbered("35000000", 1000000 + p.index)) != std::string::npos)
                    folder = e.path();
            }
            ASSERT_FALSE(folder.empty());
            std::vector<std::string> files;
            // The phone's cards are written in the PC's form: compared by their fields.
            const syncml::host::DatastoreInfo& contacts = *syncml::host::FindDatastore("contacts");
            for (const auto& e : fs::directory_iterator(folder / "contacts"))
                files.push_back(syncml::host::FieldKey(contacts, syncml::test::ReadFile(e.path())));
            std::sort(files.begin(), files.end());
            std::vector<std::string> expected;
            for (int c = 0; c < 4; ++c) expected.push_back(syncml::host::FieldKey(contacts, PhoneCard(p.index, c)));
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(files, expected);
            EXPECT_EQ(p.sim->FindDatastore("./contacts")->items.size(), 4u);
            EXPECT_TRUE(fs::exists(folder / ".syncml-host/stores/Orvelle/Kestrune/SyncML/SyncMLDB_CT.dbx"));
            ++checked;
        }
        EXPECT_EQ(checked, static_cast<int>(phones.size()));
    }

    // Two sessions for each phone from `first` on, kConcurrent phones at a time.
    static void RunTogether(std::vector<Phone>& phones, std::size_t first, int port) {
        std::vector<std::thread> workers;
        std::atomic<std::size_t> next{first};
        for (int w = 0; w < kConcurrent; ++w) {
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < phones.size(); i = next++) TwoSessions(phones[i], port);
            });
        }
        for (auto& t : workers) t.join();
    }

    // The open files once the server closed the sessions' connections (a
    // kept-alive one ends after its timeout): waits until there are no more
    // than `baseline`, or 10 s.
    int SettledOpenFiles(int baseline) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        int n = OpenFiles();
        while (n > baseline && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(100ms);
            n = OpenFiles();
        }
        return n;
    }
};

TEST_F(ServeLoad, TwoHundredSessionsInTurnThenEightAtATime) {
    const int port = server_->Port();
    // Warm-up, in turn and at once, so that every lazily made buffer and
    // every thread's allocation arena exists before the measure.
    std::vector<Phone> warm = MakePhones(0, 2 * kConcurrent);
    for (std::size_t i = 0; i < 2; ++i) TwoSessions(warm[i], port);
    RunTogether(warm, 2, port);
    const int warmSessions = 2 * 2 * kConcurrent;
    WaitForSessions(warmSessions);
    // Every phone exists before the measure: the phones live in this process too.
    std::vector<Phone> inTurn = MakePhones(100, kPhones);
    std::vector<Phone> together = MakePhones(1000, kPhones);
    std::this_thread::sleep_for(2500ms);  // past the kept-alive connections' timeout
    const int filesBefore = OpenFiles();
    const long rssBefore = ResidentKb();

    const auto start = std::chrono::steady_clock::now();
    for (Phone& p : inTurn) TwoSessions(p, port);
    WaitForSessions(warmSessions + 2 * kPhones);
    const double inTurnSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const auto start2 = std::chrono::steady_clock::now();
    RunTogether(together, 0, port);
    WaitForSessions(warmSessions + 4 * kPhones);
    const double togetherSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start2).count();

    ExpectFolders(warm);
    ExpectFolders(inTurn);
    ExpectFolders(together);
    EXPECT_EQ(failedLogLines_.load(), 0);
    const int filesAfter = SettledOpenFiles(filesBefore);
    const long rssAfter = ResidentKb();
    EXPECT_LE(filesAfter, filesBefore) << "file descriptors left open";
    // 400 sessions: a leak of even 20 KB per session would pass 8 MB.
    if (kMeasureMemory) {
        EXPECT_LT(rssAfter - rssBefore, 8 * 1024) << "resident memory grew from " << rssBefore << " to " << rssAfter << " KB";
    }
    std::printf("sessions served: %d (%d warm-up, %d in turn in %.1f s, %d with %d at a time in %.1f s); open files %d -> %d; "
                "resident %ld -> %ld KB\n",
                server_->SessionsEnded(), warmSessions, 2 * kPhones, inTurnSeconds, 2 * kPhones, kConcurrent, togetherSeconds,
                filesBefore, filesAfter, rssBefore, rssAfter);
}

}  // namespace
