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
    // The generic profile's loop of round trips: the PC's package in the
    // answer to the client's last message of changes, closing messages until
    // the client's Final, a slow sync on 508, idle rounds bounded. Also the
    // loop of a datastore agent of a session with several datastores.
    static engine::RoundTripPolicy RoundTrips(CGenericDS_SyncML_Agent& agent);
    // After the loop: what the session's mode leaves in the store. 1.
    static int Finish(CGenericDS_SyncML_Agent& agent);
    // The server phase: the mode's handlers of the client's changes, its
    // package ended at the first server-phase message, changes held when the
    // mode sends none.
    static engine::ServerPhasePolicy ServerPhase(CGenericDS_SyncML_Agent& agent);
};

}  // namespace syncml::profiles
