// A SyncServer on a free port of 127.0.0.1 for a test, with its log lines
// kept: the test adjusts `config_` and calls Start().
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/http/sync_server.h"
#include "support/temp_home.h"

namespace syncml::test {

class ServeFixture : public ::testing::Test {
protected:
    std::filesystem::path Data() const { return home_.root() / "pc"; }
    void SetUp() override {
        config_.data = Data();
        config_.port = 0;
        config_.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
    }
    void Start() {
        server_ = std::make_unique<syncml::host::SyncServer>(config_);
        std::string error;
        ASSERT_TRUE(server_->Bind(error)) << error;
        runner_ = std::async(std::launch::async, [this] { server_->Run(); });
    }
    void TearDown() override {
        if (!server_) return;
        server_->Stop();
        if (runner_.valid()) runner_.wait();
        server_.reset();  // its session threads log into this fixture until they are joined
    }
    int Port() const { return server_->Port(); }
    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex_);
        return log_;
    }
    // True once a log line holds `text`; false when none did within `limit`.
    bool WaitForLog(const std::string& text, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& line : Log()) {
                if (line.find(text) != std::string::npos) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    TempHome home_;
    syncml::host::ServeConfig config_;
    std::unique_ptr<syncml::host::SyncServer> server_;
    std::future<void> runner_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace syncml::test
