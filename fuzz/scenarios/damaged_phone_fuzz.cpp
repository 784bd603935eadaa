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
#include <filesystem>
#include <string>
#include <string_view>

#include "phone_sim.h"
#include "support/fake_host.h"
#include "syncml/agent_recipient.h"

#include "../scripted_phone.h"

namespace {

namespace fs = std::filesystem;

class FuzzAgent : public CSyncMLAgent_Recipient {
public:
    void SmallCaps() {
        m_nMaxDeleteItem = 1;
        m_nMaxReplaceItem = 1;
        m_nMaxAddItem = 1;
    }
    CSyncMLDB_CT& Contacts() { return m_dbPB; }
};

// Damages a message as the mode says, with the input's bytes.
void Damage(int mode, std::string_view damage, std::string& msg) {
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

// The host's transport: the phone's messages pass through a fake host. It
// gives up after many rounds, as a host's time-out would: a damaged message
// may leave both sides waiting for the other's Final, which only the host can end.
syncml::test::FakeHost Channel(syncml::sim::SimulatedPhone& phone) {
    syncml::test::FakeHost channel;
    channel.behind = phone.CallBack();
    channel.abortFromPoll = 301;
    channel.keepRecords = false;
    return channel;
}

int RunSession(FuzzAgent& agent, syncml::sim::SimulatedPhone& phone, syncml::test::FakeHost& channel, bool read) {
    SSyncMLCallBack cb = channel.CallBack();
    agent.SetCallBack(&cb);
    if (phone.Config().codec == syncml::sim::Codec::Xml) agent.SetXMLCodec();
    phone.BeginPhoneSession("./contacts");
    return read ? agent.SyncReadPB() : agent.SyncWritePB();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const fs::path folder = syncml::fuzz::UseFreshFuzzHome() / "Orvelle" / "Kestrune" / "SyncML";

    const uint8_t config = data[0];
    syncml::sim::SimulatedPhone phone;
    if (config & 1) phone.Config().codec = syncml::sim::Codec::Xml;
    phone.Config().maxMsgSize = 4000;
    auto& contacts = phone.AddDatastore("./contacts", "text/x-vcard", "2.1");
    for (int i = 0; i < 4; ++i) contacts.Add("BEGIN:VCARD\r\nN:Card " + std::to_string(i) + "\r\nEND:VCARD\r\n");
    FuzzAgent agent;
    syncml::test::FakeHost channel = Channel(phone);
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
    channel = Channel(phone);
    const int target = data[1] % 8;  // the index of the phone's message to damage
    const int mode = data[2] % 4;
    const std::string_view damage(reinterpret_cast<const char*>(data + 3), size - 3);
    channel.alter = [target, mode, damage](int index, std::string& msg) {
        if (index == target) Damage(mode, damage, msg);
    };
    const int result = RunSession(agent, phone, channel, (config & 2) != 0);
    // A failed session keeps the history in the backup and leaves no store file.
    if (result == 0 && (config & 16) && (fs::exists(folder / "SyncMLDB_CT.dbx") ||
                                          !fs::exists(folder / "SyncMLDB_CT.dbx_Backup"))) {
        std::abort();
    }
    return 0;
}
