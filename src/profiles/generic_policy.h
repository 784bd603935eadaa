// The round trips of the generic client profile, shared by the agent of one
// datastore of a session with several datastores.
#pragma once

#include "engine/cycle.h"
#include "syncml/agent_profiles.h"

namespace syncml::profiles {

// The generic profile's loop: the PC's package in the answer to the phone's
// last message of changes, closing messages until the phone's Final, a slow
// sync on 508, idle rounds bounded.
engine::RoundTripPolicy GenericRoundTrips(CGenericDS_SyncML_Agent& agent);

}  // namespace syncml::profiles
