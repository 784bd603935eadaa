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

#include "syncml/agent_server.h"

#include "../scripted_phone.h"

namespace {

using syncml::fuzz::FuzzAgent;

std::unique_ptr<CSyncMLAgent> MakeAgent(uint8_t config) {
    // A phone whose Last says "7" gets a two-way sync.
    const syncml::fuzz::Limits limits{false, (config & 4) != 0, (config & 8) != 0, '7'};
    std::unique_ptr<CSyncMLAgent> agent;
    switch (config & 3) {
        case 1: agent = std::make_unique<FuzzAgent<CNokia_Message_Agent>>(limits); break;
        case 2: agent = std::make_unique<FuzzAgent<CNokia_Message_Agent11>>(limits); break;
        default: agent = std::make_unique<FuzzAgent<CDS_Server_Agent>>(limits); break;
    }
    agent->SetClientDB("./Messages", "");
    agent->SetServerDB("./pcmessages", "");
    if (auto* server = dynamic_cast<CDS_Server_Agent*>(agent.get())) {
        server->GetSAN()->SetServerURI("PC");
        server->GetSAN()->CreateSyncItem(206, 0, "./Messages");
    }
    return agent;
}

void Run(CSyncMLAgent& agent, uint8_t) {
    CSyncMLDB_Message& store = agent.m_dbMessage;
    const CxString uids[] = {"./4097/4099/1", "./4097/4100/2", "3", "4", "5"};
    const char* const parents[] = {"./4097/4099", "./4097/4100", nullptr, nullptr, nullptr};
    for (int i = 0; i < 5; ++i) store.AddItem("BEGIN:VMSG\r\nEND:VMSG", 20, &uids[i], false, parents[i]);
    store.CompleteAdd(uids[3]);
    store.DeleteItem(uids[3]);
    store.CompleteAdd(uids[4]);
    store.ModifyItem(uids[4], std::string(150, 'r'), false);
    store.AddItem(CxString(std::string(200, 'b')), nullptr, false, "./4097/4100");
    agent.SyncWriteMessage();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return syncml::fuzz::RunScriptedSession(data, size, MakeAgent, Run);
}
