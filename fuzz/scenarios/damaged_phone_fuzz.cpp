// Fuzz target: a session of the recipient agent against the scripted phone in which one of
// the phone's messages is damaged on its way to the agent. Byte 0 picks the set-up (bit 0 XML
// instead of WBXML, bit 1 a read session, bit 2 small caps, bit 3 the phone's big item in
// chunks, bit 4 a history of one good session first); byte 1 the phone message to damage
// (1-8); byte 2 the damage (0 overwrite at offsets, 1 cut off, 2 insert, 3 replace whole);
// the rest is the damage's bytes. The session must never crash or hang, and a failed session
// must leave the store file gone and its backup in place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "phone_sim.h"
#include "syncml/agent_recipient.h"

namespace {

namespace fs = std::filesystem;

// Store files go to a folder of this process, never to the user's.
fs::path StoreFolder() {
    static const fs::path folder = [] {
        std::string templ = (fs::temp_directory_path() / "syncml-scenario-fuzz-XXXXXX").string();
        const char* made = mkdtemp(templ.data());
        const fs::path root = made ? made : fs::temp_directory_path();
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
        return root / "data" / "Orvelle" / "Kestrune" / "SyncML";
    }();
    return folder;
}

class FuzzAgent : public CSyncMLAgent_Recipient {
public:
    void SmallCaps() {
        m_nMaxDeleteItem = 1;
        m_nMaxReplaceItem = 1;
        m_nMaxAddItem = 1;
    }
    CSyncMLDB_CT& Contacts() { return m_dbPB; }
};

// The host's transport: the phone's messages pass through here and one of them is damaged.
struct Channel {
    syncml::sim::SimulatedPhone* phone = nullptr;
    int target = 0;
    int mode = 0;
    std::string_view damage;
    int received = 0;
    int polls = 0;

    static int Send(void* param, unsigned char* data, int len, const char* type) {
        return syncml::sim::SimulatedPhone::Send(static_cast<Channel*>(param)->phone, data, len, type);
    }
    // The host gives up after many rounds, as a host's time-out would: a damaged message may
    // leave both sides waiting for the other's Final, which only the host can end.
    static int Abort(void* param) {
        auto* ch = static_cast<Channel*>(param);
        return ++ch->polls > 300 || syncml::sim::SimulatedPhone::Abort(ch->phone);
    }
    static int Receive(void* param, unsigned char* buf, int* pLen, const char* type) {
        auto* ch = static_cast<Channel*>(param);
        const int capacity = pLen ? *pLen : 0;
        if (!syncml::sim::SimulatedPhone::Receive(ch->phone, buf, pLen, type)) return 0;
        if (++ch->received != ch->target) return 1;
        std::string msg(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(*pLen));
        ch->Damage(msg);
        if (msg.size() > static_cast<std::size_t>(capacity)) msg.resize(static_cast<std::size_t>(capacity));
        std::memcpy(buf, msg.data(), msg.size());
        *pLen = static_cast<int>(msg.size());
        return 1;
    }

    void Damage(std::string& msg) const {
        switch (mode) {
            case 0:  // pairs of (offset byte, value byte) spread over the message
                for (std::size_t i = 0; i + 1 < damage.size() && !msg.empty(); i += 2) {
                    const std::size_t at = static_cast<unsigned char>(damage[i]) * msg.size() / 256;
                    msg[at] = damage[i + 1];
                }
                break;
            case 1:  // cut off after a share of the message
                if (!damage.empty()) msg.resize(static_cast<unsigned char>(damage[0]) * msg.size() / 256);
                break;
            case 2: {  // the bytes go in at a share of the message
                const std::size_t at = damage.empty() ? 0 : static_cast<unsigned char>(damage[0]) * msg.size() / 256;
                msg.insert(at, damage.substr(damage.empty() ? 0 : 1));
                break;
            }
            default:
                msg.assign(damage);
                break;
        }
    }
};

int RunSession(FuzzAgent& agent, syncml::sim::SimulatedPhone& phone, Channel& channel, bool read) {
    SSyncMLCallBack cb{&channel, &Channel::Send, &Channel::Receive, nullptr, &Channel::Abort};
    agent.SetCallBack(&cb);
    if (phone.Config().codec == syncml::sim::Codec::Xml) agent.SetXMLCodec();
    phone.BeginPhoneSession("./contacts");
    return read ? agent.SyncReadPB() : agent.SyncWritePB();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const fs::path folder = StoreFolder();
    std::error_code ec;
    fs::remove_all(folder, ec);

    const uint8_t config = data[0];
    syncml::sim::SimulatedPhone phone;
    if (config & 1) phone.Config().codec = syncml::sim::Codec::Xml;
    phone.Config().maxMsgSize = 4000;
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    for (int i = 0; i < 4; ++i) contacts.Add("BEGIN:VCARD\r\nN:Card " + std::to_string(i) + "\r\nEND:VCARD\r\n");
    FuzzAgent agent;
    Channel channel;
    channel.phone = &phone;
    if (config & 16) {
        if (RunSession(agent, phone, channel, true) != 1) std::abort();  // an undamaged session completes
        contacts.Replace("1", "BEGIN:VCARD\r\nN:Changed on the phone\r\nEND:VCARD\r\n");
        contacts.Delete("2");
        agent.Contacts().AddItem(CxString("BEGIN:VCARD\r\nN:From the PC\r\nEND:VCARD\r\n"));
    }
    if (config & 4) agent.SmallCaps();
    if (config & 8) {
        phone.Config().chunkSize = 700;
        contacts.Add("BEGIN:VCARD\r\nNOTE:" + std::string(3000, 'x') + "\r\nEND:VCARD\r\n");
    }
    channel = Channel{&phone, 1 + data[1] % 8, data[2] % 4,
                      std::string_view(reinterpret_cast<const char*>(data + 3), size - 3), 0, 0};
    const int result = RunSession(agent, phone, channel, (config & 2) != 0);
    // A failed session keeps the history in the backup and leaves no store file.
    if (result == 0 && (config & 16) && (fs::exists(folder / "SyncMLDB_CT.dbx") ||
                                          !fs::exists(folder / "SyncMLDB_CT.dbx_Backup"))) {
        std::abort();
    }
    return 0;
}
