// A simulated phone served over OBEX on a loopback TCP port by a thread of
// the test, and helpers to run `sync` sessions against it in process and to
// compare both sides. Between sessions the test may change the phone: it
// waits until the server thread has finished every connection first.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "core/folders/item_form.h"
#include "core/obex/obex_phone.h"
#include "core/obex/obex_server.h"
#include "core/obex/phone_sync.h"
#include "support/temp_home.h"

namespace syncml::host::test {

class PhoneOverObex {
public:
    explicit PhoneOverObex(sim::PhoneConfig config = {}, ObexServerLimits limits = {}) : phone_(config), limits_(limits) {
        std::string error;
        listening_ = listener_.Listen("127.0.0.1", 0, error);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PhoneOverObex() {
        stop_ = true;
        thread_.join();
    }

    bool Listening() const { return listening_; }
    ObexAddress Address() const {
        ObexAddress a;
        a.kind = LinkKind::Tcp;
        a.host = "127.0.0.1";
        a.port = listener_.Port();
        return a;
    }
    // The phone, once every connection so far has ended.
    ObexPhone& Phone() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_ == accepted_; });
        return phone_;
    }
    ObexConnectionReport LastConnection() {
        Phone();
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

private:
    void Serve() {
        while (!stop_) {
            const int fd = listener_.Accept(stop_);
            if (fd < 0) break;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++accepted_;
            }
            const ObexConnectionReport report = ServeObexConnection(fd, phone_, stop_, limits_);
            close(fd);
            std::lock_guard<std::mutex> lock(mutex_);
            last_ = report;
            ++finished_;
            idle_.notify_all();
        }
    }

    ObexPhone phone_;
    ObexServerLimits limits_;
    TcpListener listener_;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable idle_;
    int accepted_ = 0, finished_ = 0;
    ObexConnectionReport last_;
    std::thread thread_;
};

// Item text as both sides compare it: no trailing zero bytes or line ends.
// A card or calendar item by field (the folder keeps the PC's form of the
// phone's items); other items without their line ends and zero byte.
inline std::string Canonical(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const char* datastore = s.rfind("BEGIN:VCARD", 0) == 0 ? "contacts" : s.rfind("BEGIN:VCAL", 0) == 0 ? "calendar" : nullptr;
    if (datastore == nullptr) return s;
    std::string key = syncml::host::FieldKey(*syncml::host::FindDatastore(datastore), s);
    return key.empty() ? s : key;
}

// The contents of the files of a PC datastore folder.
inline std::multiset<std::string> FolderItems(const std::filesystem::path& folder) {
    std::multiset<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (e.is_regular_file() && e.path().filename().string()[0] != '.')
            out.insert(Canonical(syncml::test::ReadFile(e.path())));
    }
    return out;
}

inline std::multiset<std::string> PhoneItems(const sim::Datastore& d) {
    std::multiset<std::string> out;
    for (const auto& [uid, data] : d.items) out.insert(Canonical(data));
    return out;
}

}  // namespace syncml::host::test
