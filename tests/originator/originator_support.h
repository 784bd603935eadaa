// Test support for the originator engine and the device profiles: agents with
// their protected face opened, the standard addresses of a PC-opened session,
// a phone simulator attached in PC-initiated mode, and a reader of the PC's
// change commands (the store and message readers are shared in support/).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "phone_sim.h"
#include "support/phone_link.h"
#include "support/sent_messages.h"
#include "support/store_view.h"
#include "support/temp_home.h"
#include "syncml/agent_profiles.h"
#include "syncml/elements.h"

namespace syncml::test {

// Any agent class with the members the tests read or set opened up.
template <class Base>
class Opened : public Base {
public:
    using Base::_ParseStatusEmt;
    using Base::_PrepareRevBuf;
    using Base::m_bSlowSync;
    using Base::m_bUserMaxMsgSize;
    using Base::m_nAlertCode;
    using Base::m_nAuthStatus;
    using Base::m_nCmdID;
    using Base::m_nLastStatus;
    using Base::m_nMaxAddItem;
    using Base::m_nMaxDeleteItem;
    using Base::m_nMaxMsgSize;
    using Base::m_nMaxObjSize;
    using Base::m_nMaxReplaceItem;
    using Base::m_nMsgID;
    using Base::m_pCurDB;
    using Base::m_statusWait;
    using Base::m_strCTType;
    using Base::m_strLastAnchor;
    using Base::m_strPeerLastAnchor;
    using Base::m_strPeerNextAnchor;
    using Base::m_strSessionID;
    using Base::m_strSourceDB;
    using Base::m_strTargetDB;
    using Base::m_strVerDTD;
    using Base::m_strVerProto;
};

using OriginatorAgent = Opened<CSyncMLAgent_Originator>;

// The phone's address and datastore, the PC's address and datastore of every session.
inline constexpr const char* kPhoneUri = "IMEI:350000000000001";
inline constexpr const char* kPcUri = "PC Suite";
inline constexpr const char* kPhoneDb = "./contacts";
inline constexpr const char* kPcDb = "./pcdb";

// Sets the four addresses of a PC-opened session.
void SetAddresses(CSyncMLAgent& agent);
// Begins a PC-opened session on the phone and gives the agent its callbacks
// (and the XML codec when the phone speaks XML text). False when refused.
bool AttachPhone(CSyncMLAgent& agent, sim::SimulatedPhone& phone);
// A phone with a contacts datastore.
std::unique_ptr<sim::SimulatedPhone> MakePhone(sim::Codec codec = sim::Codec::Wbxml, int version = 11);

// The messages the PC sent in the last session, as XML text, in order.
std::vector<std::string> PcMessages(const sim::SimulatedPhone& phone);
// The PC's change commands of one message, in document order, as (tag, item) pairs.
struct SentChange {
    std::string tag;
    std::string uid;     // Target LocURI (Delete/Replace) or Source LocURI (Add)
    std::string size;    // Meta Size, "" when absent
    bool moreData = false;
    int dataLength = 0;  // bytes of the item's Data
};
std::vector<SentChange> ChangesOf(const std::string& xml);

// A minimal vCard with the name.
std::string Card(const std::string& name);

}  // namespace syncml::test
