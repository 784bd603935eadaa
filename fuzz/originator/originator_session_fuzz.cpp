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
#include <string_view>

#include "syncml/agent_profiles.h"

#include "../scripted_phone.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    syncml::fuzz::UseFreshFuzzHome();

    const uint8_t config = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    syncml::fuzz::ScriptedPhone phone(input);

    std::unique_ptr<CSyncMLAgent> agent = MakeAgent(config);
    SSyncMLCallBack cb = phone.CallBack();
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
    if (phone.ReadPastInput()) __builtin_trap();
    return 0;
}
