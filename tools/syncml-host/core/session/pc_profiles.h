// The profiles of sessions the PC opens with a phone: one per family of
// phones the library has an agent class for, with the phones each suits.
// SMS and MMS always go through the message-store agents: the SyncML 1.2
// one (alerted by a notification) for 1.2 profiles, the 1.1 one otherwise.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/session/agent_runner.h"
#include "core/folders/datastores.h"

namespace syncml::host {

struct PcProfile {
    const char* name;
    const char* phones;  // the phones this profile was made for
    int version;         // 11 or 12: SyncML 1.1 or 1.2
    bool san;            // the session begins with a notification push
    // A new agent of this profile for one session of `kind`.
    std::function<std::unique_ptr<HostAgent>(DatastoreKind kind)> make;
};

// The profiles, the default ("originator") first.
const std::vector<PcProfile>& PcProfiles();
// The profile of this name (any case; empty: the default), or null with `error` listing the names.
const PcProfile* FindPcProfile(const std::string& name, std::string& error);
// Whether the session of `kind` with this profile begins with a notification push.
bool PushesNotification(const PcProfile& profile, DatastoreKind kind);
// The content-type code a notification names for the datastore (vCard 7, vCalendar 6, text 3, else 0).
int NotificationContentType(DatastoreKind kind);

}  // namespace syncml::host
