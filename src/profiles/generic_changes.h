// CGenericDS_SyncML_Agent's handlers of the client's Add, Replace and Delete:
// each item read as the Recipient reads it, taken as the session's mode says
// (src/profiles/sync_mode.h) and answered with the code the mode gives.
#pragma once

#include "engine/cycle.h"
#include "profiles/sync_mode.h"
#include "syncml/agent_profiles.h"

namespace syncml::profiles {

struct GenericChanges {
    static const engine::ChangeHandlers& Handlers();
    // The agent's mode session (made on first use).
    static ModeSession& Modes(CGenericDS_SyncML_Agent& agent);
};

}  // namespace syncml::profiles
