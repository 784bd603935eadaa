// The client phase of the Recipient: the engine's, with the Recipient's
// handlers of the phone's changes.
#include "engine/cycle.h"

using syncml::engine::Cycle;

int CSyncMLAgent_Recipient::ParseSyncMsgClient(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    return Cycle::ClientPhase(*this, buf, len, reply, done, nullptr);
}
