// The scripted phone of the whole-session fuzz targets and their one driving
// loop. The input's first byte configures the agent; the rest, split at
// "\n%%\n", is the phone's messages, which the shared fake host hands to the
// agent one per receive. Once they are used up every receive fails, so the
// number of rounds is bounded by the input. Store files go to a folder of the
// process's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "support/fake_host.h"
#include "syncml/agent.h"

namespace syncml::fuzz {

// The limits a target's configuration byte picks, for any agent class.
struct Limits {
    bool phoneMessageSize = false;  // take the phone's MaxMsgSize (up to the engine's ceiling)
    bool capsOfOne = false;         // one Add, Replace and Delete per message
    bool smallObjects = false;      // objects above 64 bytes go in chunks
    char lastAnchor = 0;            // the one-character anchor of the last good session (0: none)
};

// Any agent class with the limits applied, always on the XML codec.
template <class Base>
class FuzzAgent : public Base {
public:
    explicit FuzzAgent(const Limits& limits) {
        this->SetXMLCodec();
        // Mostly the agent's own limit, so that rounds stay cheap.
        if (!limits.phoneMessageSize) this->CSyncMLAgent::SetMaxMsgSize(16384);
        if (limits.capsOfOne) {
            this->m_nMaxDeleteItem = 1;
            this->m_nMaxReplaceItem = 1;
            this->m_nMaxAddItem = 1;
        }
        if (limits.smallObjects) this->SetMaxObjSize(64);
        if (limits.lastAnchor != 0) this->m_strLastAnchor.assign(1, limits.lastAnchor);
    }
};

// Points the store and diagnostics folders at a temporary folder of this
// process (never the user's), made on the first call, and empties the stores
// of the last input. Returns the data folder.
inline std::filesystem::path UseFreshFuzzHome() {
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
    return home / "data";
}

// One input of a whole-session target: `make(config)` builds the agent from
// the first byte, the phone's callbacks are set, and `run(agent, config)`
// prepares the stores and runs the session. The session must never crash or
// hang, and it must end at the first receive that fails: a further receive
// would be a round that no input bounds.
template <class Make, class Run>
int RunScriptedSession(const uint8_t* data, std::size_t size, Make make, Run run) {
    if (size < 1 || size > (1u << 20)) return 0;
    UseFreshFuzzHome();
    const uint8_t config = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    test::FakeHost phone;
    phone.keepRecords = false;
    constexpr std::string_view kSeparator = "\n%%\n";
    for (std::size_t from = 0;;) {
        const std::size_t at = input.find(kSeparator, from);
        const std::size_t length = at == std::string_view::npos ? std::string_view::npos : at - from;
        phone.incoming.emplace_back(input.substr(from, length));
        if (at == std::string_view::npos) break;
        from = at + kSeparator.size();
    }
    const int messages = static_cast<int>(phone.incoming.size());

    std::unique_ptr<CSyncMLAgent> agent = make(config);
    SSyncMLCallBack cb = phone.CallBack();
    agent->SetCallBack(&cb);
    run(*agent, config);
    if (phone.receives > messages + 1) __builtin_trap();
    return 0;
}

}  // namespace syncml::fuzz
