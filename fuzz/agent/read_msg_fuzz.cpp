// Hands arbitrary bytes to the public ReadMsg of every agent class with a
// receive path of its own (the base agent, the server-alerted agent, both
// message-store agents, the Motorola agent and the agent whose byte repair
// runs as a Special_Patch hook), in both codecs, with raw and wide-character
// modes and with the diagnostic dumps on or off; the first byte picks the
// setup. The same bytes then go through WriteMsg as a document, with either
// WBXML version.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fake_host.h"
#include "syncml/agent.h"
#include "syncml/agent_profiles.h"
#include "syncml/agent_server.h"

namespace {

namespace fs = std::filesystem;

// An agent class opened for the target: its receive buffer, its public
// ReadMsg and WriteMsg, and the WBXML version it encodes with.
template <class AgentClass>
class Probe : public AgentClass {
public:
    int Read() {
        int len = 0;
        unsigned char* buf = this->_PrepareRevBuf(len);
        if (buf == nullptr) return 0;
        const unsigned char* start = buf;
        const int capacity = len;
        const int ok = this->ReadMsg(buf, len);
        // The text handed back must lie inside the receive buffer.
        if (ok && (buf < start || len < 0 || buf + len > start + capacity)) __builtin_trap();
        return ok;
    }
    int Write(std::string text) {
        return this->WriteMsg(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()));
    }
    void SetWbxmlVersion(int version) { this->m_nWBXMLVersion = version; }
};

// The diagnostics switch and folder of this process (never the user's). With
// dumps on, the folder is emptied before each input so that it stays small.
void Diagnostics(bool on) {
    static const fs::path state = [] {
        std::string templ = (fs::temp_directory_path() / "syncml-fuzz-readmsg-XXXXXX").string();
        const char* made = mkdtemp(templ.data());
        const fs::path dir = made ? made : fs::temp_directory_path() / "syncml-fuzz-readmsg";
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
        return dir / "syncml";
    }();
    static bool wasOn = true;  // the folder is unknown at first: emptied once
    if (!on && !wasOn) return;
    wasOn = on;
    std::error_code ec;
    fs::remove_all(state, ec);
    if (!on) return;
    fs::create_directories(state / "SyncML", ec);
    std::ofstream(state / "PleaseLogSyncML.txt") << "on\n";
}

template <class AgentClass>
void Run(uint8_t setup, const uint8_t* data, size_t size) {
    // The host hands the bytes over on the one receive.
    syncml::test::FakeHost host;
    host.incoming.emplace_back(reinterpret_cast<const char*>(data), size);
    Probe<AgentClass> agent;
    SSyncMLCallBack cb = host.CallBack();
    agent.SetCallBack(&cb);
    agent.SetMaxMsgSize(1 << 16);
    if (setup & 0x08) agent.SetXMLCodec();
    if (setup & 0x10) agent.SetRawEncode();
    if (setup & 0x20) agent.SetVDataEncodeWideChar();
    agent.SetWbxmlVersion(setup & 0x80 ? 3 : 2);
    agent.Read();
    agent.Write(std::string(reinterpret_cast<const char*>(data), size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) return 0;
    const uint8_t setup = data[0];
    Diagnostics((setup & 0x40) != 0);
    switch (setup & 0x07) {
        case 0: Run<CSyncMLAgent>(setup, data + 1, size - 1); break;
        case 1: Run<CDS_Server_Agent>(setup, data + 1, size - 1); break;
        case 2: Run<CNokia_Message_Agent>(setup, data + 1, size - 1); break;
        case 3: Run<CMotoZ3_SyncML_Agent>(setup, data + 1, size - 1); break;
        case 4: Run<CNokia_Message_Agent11>(setup, data + 1, size - 1); break;
        default: Run<CSSD830_SyncML_Agent>(setup, data + 1, size - 1); break;
    }
    return 0;
}
