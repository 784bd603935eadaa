// CSyncMLAgent_Originator: construction and the initial exchange (first
// message, round trip, the phone's initialisation package), all through the
// engine's initial-package routines.
#include "syncml/agent_originator.h"

#include "engine/initial_package.h"

using syncml::engine::Initial;

CSyncMLAgent_Originator::CSyncMLAgent_Originator() = default;

CSyncMLAgent_Originator::CSyncMLAgent_Originator(const CSyncMLAgent_Originator& other) = default;

CSyncMLAgent_Originator& CSyncMLAgent_Originator::operator=(const CSyncMLAgent_Originator& other) = default;

CSyncMLAgent_Originator::~CSyncMLAgent_Originator() = default;

int CSyncMLAgent_Originator::PrepareInitMsg(CSyncMLEmtSyncML& doc) {
    return Initial::FirstMessage(*this, doc, "1.1", "SyncML/1.1", nullptr, true);
}

int CSyncMLAgent_Originator::Initialization() { return Initial::Run(*this); }

int CSyncMLAgent_Originator::ParseInitialMsg(unsigned char* buf, int len, CSyncMLEmtSyncML& reply) {
    return Initial::ReadPackage(*this, buf, len, reply, syncml::engine::kPcOpened);
}
