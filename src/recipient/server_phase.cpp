// The server phase of the Recipient: the engine's, ending the PC's package
// (no Sync) when nothing is pending or a status of the phone failed; and the
// batch members that hand over to the engine's builder of change messages.
#include "engine/cycle.h"

using syncml::engine::Cycle;

int CSyncMLAgent_Recipient::ParseSyncMsgServer(unsigned char* buf, int len, CSyncMLEmtSyncML& reply, bool& done) {
    return Cycle::ServerPhase(*this, buf, len, reply, done, syncml::engine::ServerPhasePolicy{});
}

int CSyncMLAgent_Recipient::_SendNextBatch(CSyncMLEmtSyncML& probe, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                                           CSyncMLEmtSyncBody* out, bool& done) {
    return Cycle::SendNextBatch(*this, probe, sync, probeSync, out, done, nullptr);
}

int CSyncMLAgent_Recipient::_SendPendingDeletes(CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync, ProbeMeter& meter,
                                                int& sent) {
    return Cycle::SendPendingDeletes(*this, sync, probeSync, meter, sent);
}

int CSyncMLAgent_Recipient::_SendPendingChanges(bool add, CSyncMLEmtSync* sync, CSyncMLEmtSync* probeSync,
                                                ProbeMeter& meter, int& sent) {
    return Cycle::SendPendingChanges(*this, add, sync, probeSync, meter, sent, nullptr);
}

int CSyncMLAgent_Recipient::_FailUnsendable(const char* kind) { return Cycle::FailUnsendable(*this, kind); }
