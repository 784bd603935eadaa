// Fuzz target: a whole recipient session (XML codec) in which every message of
// the phone comes from the input. The first byte picks the entry point and the
// limits (bit 0 read session, 1 caps of one, 2 object size 64, 3 the phone's
// own message size); the rest is split at "\n%%\n" into the phone's messages.
// When they are used up the host's receive fails, so the number of rounds is
// bounded by the input. The session must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "syncml/agent_recipient.h"

#include "../scripted_phone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using syncml::fuzz::FuzzAgent;
    using syncml::fuzz::Limits;
    const auto make = [](uint8_t config) -> std::unique_ptr<CSyncMLAgent> {
        return std::make_unique<FuzzAgent<CSyncMLAgent_Recipient>>(
            Limits{(config & 8) != 0, (config & 2) != 0, (config & 4) != 0, 0});
    };
    const auto run = [](CSyncMLAgent& agent, uint8_t config) {
        if (config & 1) {
            agent.SyncReadPB();
            return;
        }
        // A write session with changes of the PC to send.
        const CxString uids[] = {"pc1", "pc2", "pc3"};
        for (const CxString& uid : uids) agent.m_dbPB.AddItem("BEGIN:VCARD\r\nN:A\r\nEND:VCARD", 27, &uid);
        agent.m_dbPB.CompleteAdd(uids[2]);
        agent.m_dbPB.DeleteItem(uids[2]);
        agent.SyncWritePB();
    };
    return syncml::fuzz::RunScriptedSession(data, size, make, run);
}
