// The shared ground of the interop tests: the kinds of items, item text,
// folder helpers, and the fixture that runs `syncml-host serve` against the
// independent client with a PC folder and a phone folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interop/item_compare.h"
#include "interop/peer.h"

namespace syncml::interop {

namespace fs = std::filesystem;

struct Kind {
    const char* name;
    ItemKind kind;
    const char* store;    // the client's store
    const char* folder;   // the PC's folder, also the client's remote URI
    const char* ext;
};

inline constexpr Kind kContacts{"contacts", ItemKind::Contact, "addressbook", "contacts", ".vcf"};
inline constexpr Kind kEvents{"calendar", ItemKind::Event, "calendar", "calendar", ".ics"};
inline constexpr Kind kNotes{"notes", ItemKind::Note, "memo", "notes", ".txt"};

// One item of a kind; `tag` makes it distinct, `rev` marks a changed version.
std::string MakeItem(const Kind& k, const std::string& tag, int rev = 0, const std::string& photo = {});
// Writes an item file, its modification time a second tick after anything synced before.
void Write(const fs::path& path, const std::string& text);
// `bytes` random bytes in Base64 (a picture's worth of data that every
// client decodes and encodes again the same way).
std::string Base64Noise(std::size_t bytes, unsigned seed);
std::string Read(const fs::path& path);
// The item files of a folder, sorted.
std::vector<fs::path> Files(const fs::path& dir);
// The file of a folder whose text contains `needle` (empty: none).
fs::path FileWith(const fs::path& dir, const std::string& needle);

class Interop : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = ClientUnavailable();
        if (!why.empty()) GTEST_SKIP() << "interop test skipped: " << why;
        const char* tmp = std::getenv("SYNCML_TEST_TMP");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        root_ = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / "interop" / name;
        fs::remove_all(root_);
        fs::create_directories(pc_ = root_ / "pc");
        fs::create_directories(phone_ = root_ / "phone");
    }
    void TearDown() override {
        if (started_) {
            server_.Stop();
            if (HasFailure()) std::printf("server log:\n%s\n", server_.Log().c_str());
        }
        // The folders stay for a look after a failure only.
        std::error_code ec;
        if (!HasFailure() && !root_.empty()) fs::remove_all(root_, ec);
    }

    // The server waits this long for the client's next message: far more than
    // the client ever thinks, however loaded the machine.
    static constexpr int kPatientSeconds = 3600;
    void StartServer(int idleSeconds = kPatientSeconds, const fs::path& stateHome = {}, const std::vector<std::string>& extraArgs = {}) {
        ASSERT_TRUE(server_.Start(pc_, root_ / "serve", idleSeconds, stateHome, extraArgs)) << server_.Log();
        started_ = true;
    }
    fs::path PcFolder(const Kind& k) const { return pc_ / k.folder; }

    ClientRun Run(const Kind& k, bool wbxml, const std::string& mode = {}) const {
        ClientRun run;
        run.home = root_ / "client";
        run.dir = phone_;
        run.store = k.store;
        run.uri = k.folder;
        run.wbxml = wbxml;
        run.mode = mode;
        return run;
    }
    // One session; the client must report success. The server brings its
    // folders in step after its last answer, so this waits for its log line
    // of each datastore synced (written once the folder is done) before the
    // test looks at them.
    void Sync(const ClientRun& run, const char* step) {
        const std::size_t before = SessionLines();
        const ClientResult r = RunClient(run, server_.Url());
        ASSERT_EQ(r.exitCode, 0) << step << ": the client failed:\n" << r.output << "\nserver log:\n" << server_.Log();
        const std::size_t expected = before + std::max<std::size_t>(1, run.sources.size());
        // Only a server that never logs meets this deadline; a loaded machine does not.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kPatientSeconds);
        while (SessionLines() < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GE(SessionLines(), expected) << step << ": the server logged no end of the session:\n" << server_.Log();
    }
    // The server's log lines that end a datastore's session.
    std::size_t SessionLines() const {
        const std::string log = server_.Log();
        std::size_t n = 0;
        for (std::size_t at = log.find(" mode="); at != std::string::npos; at = log.find(" mode=", at + 1)) ++n;
        return n;
    }
    void ExpectInStep(const Kind& k, const char* step, std::size_t expected) {
        EXPECT_EQ(CompareFolders(k.kind, phone_, PcFolder(k)), "") << step;
        EXPECT_EQ(Files(phone_).size(), expected) << step;
        EXPECT_EQ(Files(PcFolder(k)).size(), expected) << step;
    }

    fs::path root_, pc_, phone_;
    ServeProcess server_;
    bool started_ = false;
};

}  // namespace syncml::interop
