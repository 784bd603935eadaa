// Fuzz target: a whole recipient session (XML codec) in which every message of
// the phone comes from the input. The first byte picks the entry point and the
// limits (bit 0 read session, 1 caps of one, 2 object size 64, 3 the phone's
// own message size); the rest is split at "\n%%\n" into the phone's messages.
// When they are used up the host's receive fails, so the number of rounds is
// bounded by the input. The session must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "syncml/agent_recipient.h"

#include "../scripted_phone.h"

namespace {

class FuzzAgent : public CSyncMLAgent_Recipient {
public:
    explicit FuzzAgent(uint8_t config) {
        SetXMLCodec();
        // Mostly the agent's own limit, so that rounds stay cheap; with bit 3
        // the phone's MaxMsgSize is taken (up to the engine's ceiling).
        if (!(config & 8)) CSyncMLAgent::SetMaxMsgSize(16384);
        if (config & 2) {
            m_nMaxDeleteItem = 1;
            m_nMaxReplaceItem = 1;
            m_nMaxAddItem = 1;
        }
        if (config & 4) SetMaxObjSize(64);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    syncml::fuzz::UseFreshFuzzHome();

    const uint8_t config = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    syncml::fuzz::ScriptedPhone phone(input);

    FuzzAgent agent(config);
    SSyncMLCallBack cb = phone.CallBack();
    agent.SetCallBack(&cb);
    if (config & 1) {
        agent.SyncReadPB();
    } else {
        // A write session with changes of the PC to send.
        const CxString uids[] = {"pc1", "pc2", "pc3"};
        for (const CxString& uid : uids) agent.m_dbPB.AddItem("BEGIN:VCARD\r\nN:A\r\nEND:VCARD", 27, &uid);
        agent.m_dbPB.CompleteAdd(uids[2]);
        agent.m_dbPB.DeleteItem(uids[2]);
        agent.SyncWritePB();
    }
    if (phone.ReadPastInput()) __builtin_trap();
    return 0;
}
