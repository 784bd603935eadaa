// Fuzz target: a whole session that the PC opens (XML codec), in which every
// message of the phone comes from the input. The first byte picks the entry
// point and the limits (bit 0 read session, 1 caps of one, 2 object size 64,
// 3 the phone's own message size) and, in bits 4-6, the profile (Originator,
// N73, E740, Z3, U600, K750i, N80); the rest is split at "\n%%\n" into the
// phone's messages. When they are used up the host's receive fails, so the
// number of rounds is bounded by the input. The session must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "syncml/agent_profiles.h"

namespace {

struct Host {
    std::vector<std::string_view> messages;
    std::size_t next = 0;

    static int Send(void*, unsigned char*, int, const char*) { return 1; }
    static int Receive(void* param, unsigned char* buf, int* len, const char*) {
        auto* host = static_cast<Host*>(param);
        if (host->next >= host->messages.size()) return 0;
        const std::string_view m = host->messages[host->next++];
        if (m.size() > static_cast<std::size_t>(*len)) return 0;
        std::memcpy(buf, m.data(), m.size());
        *len = static_cast<int>(m.size());
        return 1;
    }
};

// The limits of the configuration byte on any agent class.
template <class Base>
class Configured : public Base {
public:
    explicit Configured(uint8_t config) {
        this->SetXMLCodec();
        // Mostly the agent's own limit, so that rounds stay cheap; with bit 3
        // the phone's MaxMsgSize is taken (up to the engine's ceiling).
        if (!(config & 8)) this->CSyncMLAgent::SetMaxMsgSize(16384);
        if (config & 2) {
            this->m_nMaxDeleteItem = 1;
            this->m_nMaxReplaceItem = 1;
            this->m_nMaxAddItem = 1;
        }
        if (config & 4) this->SetMaxObjSize(64);
        this->SetClientDevice("IMEI:1", "");
        this->SetServerDevice("PC", "");
        this->SetClientDB("./contacts", "");
        this->SetServerDB("./pcdb", "");
        // The anchor a write session had from its last good session: a phone
        // whose Last says "7" gets a two-way sync (a read session loads its own).
        this->m_strLastAnchor.assign(1, '7');
    }
};

std::unique_ptr<CSyncMLAgent> MakeAgent(uint8_t config) {
    switch ((config >> 4) & 7) {
        case 1: return std::make_unique<Configured<CNKN73_SyncML_Agent>>(config);
        case 2: return std::make_unique<Configured<CSSE740_SyncML_Agent>>(config);
        case 3: return std::make_unique<Configured<CMotoZ3_SyncML_Agent>>(config);
        case 4: return std::make_unique<Configured<CU600_SyncML_Agent>>(config);
        case 5: return std::make_unique<Configured<CSEK750I_SyncML_Agent>>(config);
        case 6: return std::make_unique<Configured<CNKN80_SyncML_Agent>>(config);
        default: return std::make_unique<Configured<CSyncMLAgent_Originator>>(config);
    }
}

// Store files go to a folder of this process, never to the user's.
std::filesystem::path Home() {
    static const std::filesystem::path home = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "syncml-fuzz-XXXXXX").string();
        const char* made = mkdtemp(templ.data());
        const std::filesystem::path root = made ? made : std::filesystem::temp_directory_path();
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        return root;
    }();
    return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const std::filesystem::path home = Home();
    std::error_code ec;
    std::filesystem::remove_all(home / "data", ec);

    const uint8_t config = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    Host host;
    constexpr std::string_view kSeparator = "\n%%\n";
    for (std::size_t from = 0;;) {
        const std::size_t at = input.find(kSeparator, from);
        host.messages.push_back(input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + kSeparator.size();
    }

    std::unique_ptr<CSyncMLAgent> agent = MakeAgent(config);
    SSyncMLCallBack cb{&host, &Host::Send, &Host::Receive, nullptr, nullptr};
    agent->SetCallBack(&cb);
    if (config & 1) {
        agent->SyncReadPB();
    } else {
        // A write session with changes of the PC to send: two adds, one
        // replace, one delete, one large item.
        const CxString uids[] = {"pc1", "pc2", "pc3", "pc4"};
        for (const CxString& uid : uids) agent->m_dbPB.AddItem("BEGIN:VCARD\r\nN:A\r\nEND:VCARD", 27, &uid);
        agent->m_dbPB.CompleteAdd(uids[2]);
        agent->m_dbPB.DeleteItem(uids[2]);
        agent->m_dbPB.CompleteAdd(uids[3]);
        agent->m_dbPB.ModifyItem(uids[3], std::string(150, 'r'), false);
        agent->m_dbPB.AddItem(CxString(std::string(200, 'b')));
        agent->SyncWritePB();
    }
    if (host.next > host.messages.size()) __builtin_trap();  // never read past the input
    return 0;
}
