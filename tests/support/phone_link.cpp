// Giving an agent its phone.
#include "support/phone_link.h"

namespace syncml::test {

// Only a return of 1 counts as the agent taking the callbacks; on any other result this returns
// false before the codec is touched.
bool Attach(CSyncMLAgent& agent, SSyncMLCallBack callBack, bool xmlText) {
    if (agent.SetCallBack(&callBack) != 1) return false;
    if (xmlText) agent.SetXMLCodec();
    return true;
}

bool Attach(CSyncMLAgent& agent, sim::SimulatedPhone& phone) {
    // The codec follows the phone's own set-up, so an XML phone gets the XML codec.
    return Attach(agent, phone.CallBack(), phone.Config().codec == sim::Codec::Xml);
}

}  // namespace syncml::test
