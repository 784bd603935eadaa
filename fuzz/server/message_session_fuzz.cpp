// Fuzz target: a whole session of a server agent (XML codec) in which every
// message of the phone comes from the input. The first byte picks the agent
// (bits 0-1: CDS_Server_Agent, CNokia_Message_Agent, CNokia_Message_Agent11),
// caps of one (bit 2) and an object size of 64 (bit 3); the rest is split at
// "\n%%\n" into the phone's messages. When they are used up the host's receive
// fails, so the number of rounds is bounded by the input. The PC has pending
// messages in and out of folders, so the agents' own Add items are built and
// measured. The session must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "syncml/agent_server.h"

#include "../scripted_phone.h"

namespace {

template <class Base>
class Configured : public Base {
public:
    explicit Configured(uint8_t config) {
        this->SetXMLCodec();
        this->CSyncMLAgent::SetMaxMsgSize(16384);
        if (config & 4) {
            this->m_nMaxDeleteItem = 1;
            this->m_nMaxReplaceItem = 1;
            this->m_nMaxAddItem = 1;
        }
        if (config & 8) this->SetMaxObjSize(64);
        this->SetClientDB("./Messages", "");
        this->SetServerDB("./pcmessages", "");
        // A phone whose Last says "7" gets a two-way sync.
        this->m_strLastAnchor.assign(1, '7');
    }
};

std::unique_ptr<CSyncMLAgent_Originator> MakeAgent(uint8_t config) {
    switch (config & 3) {
        case 1: return std::make_unique<Configured<CNokia_Message_Agent>>(config);
        case 2: return std::make_unique<Configured<CNokia_Message_Agent11>>(config);
        default: return std::make_unique<Configured<CDS_Server_Agent>>(config);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    syncml::fuzz::UseFreshFuzzHome();

    const uint8_t config = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    syncml::fuzz::ScriptedPhone phone(input);

    std::unique_ptr<CSyncMLAgent_Originator> agent = MakeAgent(config);
    if (auto* server = dynamic_cast<CDS_Server_Agent*>(agent.get())) {
        server->GetSAN()->SetServerURI("PC");
        server->GetSAN()->CreateSyncItem(206, 0, "./Messages");
    }
    SSyncMLCallBack cb = phone.CallBack();
    agent->SetCallBack(&cb);
    CSyncMLDB_Message& store = agent->m_dbMessage;
    const CxString uids[] = {"./4097/4099/1", "./4097/4100/2", "3", "4", "5"};
    const char* const parents[] = {"./4097/4099", "./4097/4100", nullptr, nullptr, nullptr};
    for (int i = 0; i < 5; ++i) store.AddItem("BEGIN:VMSG\r\nEND:VMSG", 20, &uids[i], false, parents[i]);
    store.CompleteAdd(uids[3]);
    store.DeleteItem(uids[3]);
    store.CompleteAdd(uids[4]);
    store.ModifyItem(uids[4], std::string(150, 'r'), false);
    store.AddItem(CxString(std::string(200, 'b')), nullptr, false, "./4097/4100");
    agent->SyncWriteMessage();
    if (phone.ReadPastInput()) __builtin_trap();
    return 0;
}
