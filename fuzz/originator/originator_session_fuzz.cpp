// Fuzz target: a whole session that the PC opens (XML codec), in which every
// message of the phone comes from the input. The first byte picks the entry
// point and the limits (bit 0 read session, 1 caps of one, 2 object size 64,
// 3 the phone's own message size) and, in bits 4-6, the profile (Originator,
// N73, E740, Z3, U600, K750i, N80); the rest is split at "\n%%\n" into the
// phone's messages. When they are used up the host's receive fails, so the
// number of rounds is bounded by the input. The session must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "syncml/agent_profiles.h"

#include "../scripted_phone.h"

namespace {

using syncml::fuzz::FuzzAgent;

std::unique_ptr<CSyncMLAgent> MakeAgent(uint8_t config) {
    // The anchor a write session had from its last good session: a phone
    // whose Last says "7" gets a two-way sync (a read session loads its own).
    const syncml::fuzz::Limits limits{(config & 8) != 0, (config & 2) != 0, (config & 4) != 0, '7'};
    std::unique_ptr<CSyncMLAgent> agent;
    switch ((config >> 4) & 7) {
        case 1: agent = std::make_unique<FuzzAgent<CNKN73_SyncML_Agent>>(limits); break;
        case 2: agent = std::make_unique<FuzzAgent<CSSE740_SyncML_Agent>>(limits); break;
        case 3: agent = std::make_unique<FuzzAgent<CMotoZ3_SyncML_Agent>>(limits); break;
        case 4: agent = std::make_unique<FuzzAgent<CU600_SyncML_Agent>>(limits); break;
        case 5: agent = std::make_unique<FuzzAgent<CSEK750I_SyncML_Agent>>(limits); break;
        case 6: agent = std::make_unique<FuzzAgent<CNKN80_SyncML_Agent>>(limits); break;
        default: agent = std::make_unique<FuzzAgent<CSyncMLAgent_Originator>>(limits); break;
    }
    agent->SetClientDevice("IMEI:1", "");
    agent->SetServerDevice("PC", "");
    agent->SetClientDB("./contacts", "");
    agent->SetServerDB("./pcdb", "");
    return agent;
}

void Run(CSyncMLAgent& agent, uint8_t config) {
    if (config & 1) {
        agent.SyncReadPB();
        return;
    }
    // A write session with changes of the PC to send: two adds, one
    // replace, one delete, one large item.
    const CxString uids[] = {"pc1", "pc2", "pc3", "pc4"};
    for (const CxString& uid : uids) agent.m_dbPB.AddItem("BEGIN:VCARD\r\nN:A\r\nEND:VCARD", 27, &uid);
    agent.m_dbPB.CompleteAdd(uids[2]);
    agent.m_dbPB.DeleteItem(uids[2]);
    agent.m_dbPB.CompleteAdd(uids[3]);
    agent.m_dbPB.ModifyItem(uids[3], std::string(150, 'r'), false);
    agent.m_dbPB.AddItem(CxString(std::string(200, 'b')));
    agent.SyncWritePB();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return syncml::fuzz::RunScriptedSession(data, size, MakeAgent, Run);
}
