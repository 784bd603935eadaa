// Helpers of the originator tests: addresses, the attached phone simulator and
// a reader of the PC's change commands.
#include "originator_support.h"

namespace syncml::test {

// Each address gets an empty second argument. The tests depend on these four fixed values:
// kPhoneDb is the datastore MakePhone creates, and kPcDb is the PC side of every session.
void SetAddresses(CSyncMLAgent& agent) {
    agent.SetClientDevice(kPhoneUri, "");
    agent.SetServerDevice(kPcUri, "");
    agent.SetClientDB(kPhoneDb, "");
    agent.SetServerDB(kPcDb, "");
}

bool AttachPhone(CSyncMLAgent& agent, sim::SimulatedPhone& phone) {
    // The phone is switched into a PC-opened session before the agent gets its callbacks, so tests
    // call this again before every sync, as the profile tests do before their second session.
    phone.BeginPcSession();
    return Attach(agent, phone);
}

std::unique_ptr<sim::SimulatedPhone> MakePhone(sim::Codec codec, int version) {
    sim::PhoneConfig config;
    config.codec = codec;
    config.version = version;
    auto phone = std::make_unique<sim::SimulatedPhone>(config);
    // This is the only datastore, and it sits under the same path that SetAddresses gives as the
    // client database.
    phone->AddDatastore(kPhoneDb, "text/x-vcard", "2.1");
    return phone;
}

std::vector<std::string> PcMessages(const sim::SimulatedPhone& phone) {
    std::vector<std::string> out;
    for (const sim::WireMessage& m : phone.Log().messages) {
        // Only messages not marked fromPhone are kept, so the phone's own replies are dropped and
        // the PC's messages stay in the order they were sent.
        if (!m.fromPhone) out.push_back(m.xml);
    }
    return out;
}

std::vector<SentChange> ChangesOf(const std::string& xml) {
    std::vector<SentChange> out;
    auto doc = ParseSent(xml);
    // Text that does not parse gives an empty list, which callers cannot tell apart from a message
    // with no change commands.
    if (!doc) return out;
    for (CSyncMLEmtChange* change : Changes(*doc)) {
        SentChange c;
        c.tag = change->m_pTag;
        // Only the first item of each command is read. A command without items keeps an empty uid,
        // a zero dataLength and moreData false.
        CSyncMLEmtItem* item = change->GetItemCount() > 0 ? change->GetItem(0) : nullptr;
        CSyncMLEmtMeta* meta = change->m_pMeta.get();
        if (item != nullptr) {
            // Add takes its uid from the item's Source, and every other tag from its Target.
            CSyncMLEmtLocation* loc = c.tag == "Add" ? static_cast<CSyncMLEmtLocation*>(item->m_pSource.get())
                                                     : static_cast<CSyncMLEmtLocation*>(item->m_pTarget.get());
            const char* uri = loc != nullptr ? loc->GetLocURI() : nullptr;
            if (uri != nullptr) c.uid = uri;
            c.moreData = item->m_bMoreData;
            int n = 0;
            // GetValue fills n with the data's length; dataLength stays 0 when there is no Data
            // element or no value.
            if (item->m_pData && item->m_pData->GetValue(n) != nullptr) c.dataLength = n;
        }
        if (meta != nullptr) {
            const char* size = meta->GetMetInf("Size");
            c.size = size ? size : "";
        }
        out.push_back(c);
    }
    return out;
}

std::string Card(const std::string& name) {
    std::string card = "BEGIN:VCARD\r\nN:";
    card += name;
    card += "\r\nEND:VCARD\r\n";
    return card;
}

}  // namespace syncml::test
