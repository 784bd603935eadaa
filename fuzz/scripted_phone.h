// The phone of the whole-session fuzz targets: the input split at "\n%%\n"
// into the phone's messages, handed to the agent one per receive (sends are
// swallowed), and a folder of the process's own for the store files.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "syncml/callback.h"

namespace syncml::fuzz {

class ScriptedPhone {
public:
    explicit ScriptedPhone(std::string_view input) {
        constexpr std::string_view kSeparator = "\n%%\n";
        for (std::size_t from = 0;;) {
            const std::size_t at = input.find(kSeparator, from);
            messages_.push_back(input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
            if (at == std::string_view::npos) break;
            from = at + kSeparator.size();
        }
    }

    // The transport of the agent: once the messages are used up, every
    // receive fails, so the number of rounds is bounded by the input.
    SSyncMLCallBack CallBack() { return SSyncMLCallBack{this, &Send, &Receive, nullptr, nullptr}; }
    bool ReadPastInput() const { return next_ > messages_.size(); }

private:
    static int Send(void*, unsigned char*, int, const char*) { return 1; }
    static int Receive(void* param, unsigned char* buf, int* len, const char*) {
        auto* phone = static_cast<ScriptedPhone*>(param);
        if (phone->next_ >= phone->messages_.size()) return 0;
        const std::string_view m = phone->messages_[phone->next_++];
        if (m.size() > static_cast<std::size_t>(*len)) return 0;
        std::memcpy(buf, m.data(), m.size());
        *len = static_cast<int>(m.size());
        return 1;
    }

    std::vector<std::string_view> messages_;
    std::size_t next_ = 0;
};

// Points the store and diagnostics folders at a temporary folder of this
// process (never the user's), made on the first call, and empties the stores
// of the last input.
inline void UseFreshFuzzHome() {
    static const std::filesystem::path home = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "syncml-fuzz-XXXXXX").string();
        const char* made = mkdtemp(templ.data());
        const std::filesystem::path root = made ? made : std::filesystem::temp_directory_path();
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        return root;
    }();
    std::error_code ec;
    std::filesystem::remove_all(home / "data", ec);
}

}  // namespace syncml::fuzz
