// Giving an agent its phone: the callbacks and, for a phone that speaks XML
// text, the XML codec; for the simulated phone both come from its set-up.
#pragma once

#include "phone_sim.h"
#include "syncml/agent.h"

namespace syncml::test {

// False when the agent refuses the callbacks (the codec is then left alone).
bool Attach(CSyncMLAgent& agent, SSyncMLCallBack callBack, bool xmlText);
// The simulated phone's callbacks, and the XML codec when it is set to XML text.
bool Attach(CSyncMLAgent& agent, sim::SimulatedPhone& phone);

}  // namespace syncml::test
