// The PC-opened session profiles.
#include "core/session/pc_profiles.h"

#include <algorithm>
#include <cctype>

#include "syncml/agent_profiles.h"
#include "syncml/agent_server.h"

namespace syncml::host {
namespace {

bool IsMessages(DatastoreKind kind) {
    // SMS and MMS are the two kinds that bypass a profile's own agent class.
    return kind == DatastoreKind::Sms || kind == DatastoreKind::Mms;
}

// The profile's agent class, or the message-store agent of its version for SMS and MMS.
template <class Agent, int Version>
std::unique_ptr<HostAgent> Make(DatastoreKind kind) {
    if (IsMessages(kind)) {
        // `if constexpr` instantiates only the branch for this Version: 12 gives the SyncML 1.2
        // message agent, and any other version gives the 1.1 one.
        if constexpr (Version == 12) return std::make_unique<ProfileAgent<CNokia_Message_Agent>>();
        else return std::make_unique<ProfileAgent<CNokia_Message_Agent11>>();
    }
    // Every other kind gets the profile's own agent class.
    return std::make_unique<ProfileAgent<Agent>>();
}

}  // namespace

const std::vector<PcProfile>& PcProfiles() {
    // The first entry, "originator", is the default; "ds-server" is the only entry with san set,
    // and each entry's make fixes its version at compile time.
    static const std::vector<PcProfile> table = {
        {"originator", "any phone that lets the PC open the session (SyncML 1.1)", 11, false,
         Make<CSyncMLAgent_Originator, 11>},
        {"k750i", "Sony Ericsson K750i, W800i, W810i and their generation", 11, false, Make<CSEK750I_SyncML_Agent, 11>},
        {"n80", "Nokia N80 and other Series 60 Nokias with SyncML 1.1", 11, false, Make<CNKN80_SyncML_Agent, 11>},
        {"z3", "Motorola RAZR V3, Z3, KRZR and their generation", 11, false, Make<CMotoZ3_SyncML_Agent, 11>},
        {"n73", "Nokia N73 and other Nokias with SyncML 1.2 (one item per message)", 12, false,
         Make<CNKN73_SyncML_Agent, 12>},
        {"e740", "Samsung E740 and Samsung phones that want credentials in the first message", 11, false,
         Make<CSSE740_SyncML_Agent, 11>},
        {"u600", "Samsung U600 and its generation (credentials, zero-terminated data repaired)", 11, false,
         Make<CU600_SyncML_Agent, 11>},
        {"ds-server", "SyncML 1.2 phones alerted by a notification (--san)", 12, true, Make<CDS_Server_Agent, 12>},
    };
    return table;
}

const PcProfile* FindPcProfile(const std::string& name, std::string& error) {
    std::string wanted = name;
    // The name is lowercased before the empty check, and the error quotes the name as the user
    // typed it.
    std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
    if (wanted.empty()) wanted = PcProfiles().front().name;
    std::string names;
    for (const PcProfile& p : PcProfiles()) {
        if (wanted == p.name) return &p;
        names += (names.empty() ? "" : ", ") + std::string(p.name);
    }
    error = "unknown profile '" + name + "' (profiles: " + names + "; see --profile list)";
    return nullptr;
}

bool PushesNotification(const PcProfile& profile, DatastoreKind kind) {
    // "ds-server" pushes a notification for every kind. A version-12 profile without san, such as
    // "n73", pushes one only for SMS and MMS, matching the message agent Make picks.
    return profile.san || (IsMessages(kind) && profile.version == 12);
}

int NotificationContentType(DatastoreKind kind) {
    switch (kind) {
        case DatastoreKind::Contacts: return 7;
        case DatastoreKind::Calendar:
        case DatastoreKind::Tasks: return 6;
        case DatastoreKind::Notes: return 3;
        // Bookmarks, SMS and MMS have no content-type code here and get 0.
        default: return 0;
    }
}

}  // namespace syncml::host
